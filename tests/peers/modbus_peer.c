/* A Modbus server for the link tests and benchmarks, and the fake drive of
 * the tests, built on libmodbus.
 *
 *   modbus_peer rtu <device> <address> [options]   RTU on a serial device (a pty)
 *   modbus_peer tcp [options]                      TCP on 127.0.0.1, a free port
 *
 * Holding register r starts as (r * 7 + 3) & 0xFFFF; writes (functions 6 and
 * 16) change it. Options:
 *   --set REG=VALUE   register REG holds VALUE (C notation: 0x20=9300)
 *   --record FILE     appends "function register value" (hexadecimal) for
 *                     every request: the value written, or the count read
 *   --silent          answers nothing
 *   --busy            answers every request with the exception "busy"
 *   --running         the drive's status word reports a running drive (bit 0)
 *   --fault           the status word reports a fault (bit 14 set, the ready
 *                     bit 6 cleared)
 *   --delay MS        answers each request MS milliseconds after it came
 *   --mute-once REG   leaves the first request for register REG unanswered
 *                     (a reply lost on the way)
 *   --drop-after N    TCP: closes the connection on the Nth request instead
 *                     of answering it (a drive that went away), then takes
 *                     the next connection as before (the drive is back)
 *   --gone-after N    TCP: closes the connection on the Nth request and takes
 *                     no other: a redial is refused (a drive that went away
 *                     and stays away)
 * The status word is the drive's register 0x0020: register 0x0020 over RTU,
 * 0x001F over TCP, where the program addresses every register one lower.
 * Prints "READY" (RTU) or "PORT <n>" (TCP) once it serves, and runs until it
 * is terminated. */
#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

struct options {
    int silent, busy, running, fault;
    long delay_ms, mute_reg, drop_after, gone_after;
    long requests;
    FILE *record;
    int set_count;
    long set_reg[256], set_value[256];
};
static struct options opt;

static modbus_mapping_t *make_mapping(int status)
{
    modbus_mapping_t *map = modbus_mapping_new(0, 0, 0x10000, 0);
    if (!map)
        return NULL;
    for (int r = 0; r < 0x10000; ++r)
        map->tab_registers[r] = (uint16_t)((r * 7 + 3) & 0xFFFF);
    for (int i = 0; i < opt.set_count; ++i)
        map->tab_registers[opt.set_reg[i] & 0xFFFF] = (uint16_t)opt.set_value[i];
    /* The drive's status word: running bit 0, ready bit 6, fault bit 14. */
    if (opt.running)
        map->tab_registers[status] |= 0x0001;
    if (opt.fault)
        map->tab_registers[status] = (uint16_t)((map->tab_registers[status] | 0x4000) & ~0x0040);
    return map;
}

/* Whether the request is to go unanswered as the first one for --mute-once. */
static int muted(const uint8_t *query, int length, int h)
{
    if (opt.mute_reg < 0 || length <= h + 2)
        return 0;
    const int reg = (query[h + 1] << 8) | query[h + 2];
    if (reg != opt.mute_reg)
        return 0;
    opt.mute_reg = -1;
    return 1;
}

static void serve(modbus_t *ctx, const uint8_t *query, int length, modbus_mapping_t *map)
{
    const int h = modbus_get_header_length(ctx);
    if (opt.record && length > h + 4) {
        const int fn = query[h];
        const int reg = (query[h + 1] << 8) | query[h + 2];
        int value = (query[h + 3] << 8) | query[h + 4];
        if (fn == 0x10 && length > h + 7)
            value = (query[h + 6] << 8) | query[h + 7];
        fprintf(opt.record, "%02X %04X %04X\n", fn, reg, value);
        fflush(opt.record);
    }
    if (opt.silent || muted(query, length, h))
        return;
    if (opt.delay_ms > 0) {
        const struct timespec pause = {opt.delay_ms / 1000, (opt.delay_ms % 1000) * 1000000L};
        nanosleep(&pause, NULL);
    }
    if (opt.busy)
        modbus_reply_exception(ctx, query, MODBUS_EXCEPTION_SLAVE_OR_SERVER_BUSY);
    else
        modbus_reply(ctx, query, length, map);
}

/* Reads the options from argv[first]; false on an unknown one. */
static int read_options(int argc, char **argv, int first)
{
    for (int i = first; i < argc; ++i) {
        if (strcmp(argv[i], "--silent") == 0)
            opt.silent = 1;
        else if (strcmp(argv[i], "--busy") == 0)
            opt.busy = 1;
        else if (strcmp(argv[i], "--running") == 0)
            opt.running = 1;
        else if (strcmp(argv[i], "--fault") == 0)
            opt.fault = 1;
        else if (strcmp(argv[i], "--delay") == 0 && i + 1 < argc)
            opt.delay_ms = strtol(argv[++i], NULL, 0);
        else if (strcmp(argv[i], "--mute-once") == 0 && i + 1 < argc)
            opt.mute_reg = strtol(argv[++i], NULL, 0);
        else if (strcmp(argv[i], "--drop-after") == 0 && i + 1 < argc)
            opt.drop_after = strtol(argv[++i], NULL, 0);
        else if (strcmp(argv[i], "--gone-after") == 0 && i + 1 < argc)
            opt.gone_after = strtol(argv[++i], NULL, 0);
        else if (strcmp(argv[i], "--record") == 0 && i + 1 < argc) {
            opt.record = fopen(argv[++i], "a");
            if (!opt.record)
                return 0;
        } else if (strcmp(argv[i], "--set") == 0 && i + 1 < argc && opt.set_count < 256) {
            char *end = NULL;
            const char *text = argv[++i];
            opt.set_reg[opt.set_count] = strtol(text, &end, 0);
            if (!end || *end != '=')
                return 0;
            opt.set_value[opt.set_count++] = strtol(end + 1, NULL, 0);
        } else
            return 0;
    }
    return 1;
}

static int serve_rtu(const char *device, int address)
{
    modbus_t *ctx = modbus_new_rtu(device, 115200, 'N', 8, 1);
    modbus_mapping_t *map = make_mapping(0x0020);
    if (!ctx || !map || modbus_set_slave(ctx, address) != 0 || modbus_connect(ctx) != 0) {
        fprintf(stderr, "modbus_peer: %s\n", modbus_strerror(errno));
        return 1;
    }
    printf("READY\n");
    fflush(stdout);
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    for (;;) {
        int rc = modbus_receive(ctx, query);
        if (rc > 0)
            serve(ctx, query, rc, map);
        else if (rc == -1 && (errno == EBADF || errno == EIO))
            break;
    }
    modbus_mapping_free(map);
    modbus_close(ctx);
    modbus_free(ctx);
    return 0;
}

static int serve_tcp(void)
{
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", 0);
    modbus_mapping_t *map = make_mapping(0x001F);
    if (!ctx || !map)
        return 1;
    int server = modbus_tcp_listen(ctx, 1);
    if (server < 0) {
        fprintf(stderr, "modbus_peer: %s\n", modbus_strerror(errno));
        return 1;
    }
    struct sockaddr_in addr;
    socklen_t len = sizeof addr;
    getsockname(server, (struct sockaddr *)&addr, &len);
    printf("PORT %d\n", ntohs(addr.sin_port));
    fflush(stdout);
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        if (modbus_tcp_accept(ctx, &server) < 0)
            break;
        for (;;) {
            int rc = modbus_receive(ctx, query);
            if (rc > 0 && ++opt.requests == opt.gone_after) {
                modbus_close(ctx);
                close(server);
                for (;;)
                    pause();
            }
            if (rc > 0 && opt.requests == opt.drop_after)
                break;
            if (rc > 0)
                serve(ctx, query, rc, map);
            else if (rc == -1)
                break;
        }
        modbus_close(ctx);
    }
    close(server);
    modbus_mapping_free(map);
    modbus_free(ctx);
    return 0;
}

int main(int argc, char **argv)
{
    opt.mute_reg = -1;
    if (argc >= 4 && strcmp(argv[1], "rtu") == 0 && read_options(argc, argv, 4))
        return serve_rtu(argv[2], (int)strtol(argv[3], NULL, 0));
    if (argc >= 2 && strcmp(argv[1], "tcp") == 0 && read_options(argc, argv, 2))
        return serve_tcp();
    fprintf(stderr, "usage: modbus_peer rtu <device> <address> [options] | modbus_peer tcp [options]\n");
    return 2;
}
