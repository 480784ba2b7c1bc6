/* A Modbus server for the link tests and benchmarks, built on libmodbus.
 *
 *   modbus_peer rtu <device> <address>   RTU on a serial device (a pty)
 *   modbus_peer tcp                      TCP on 127.0.0.1, a free port
 *
 * Holding register r starts as (r * 7 + 3) & 0xFFFF; writes (functions 6 and
 * 16) change it. Prints "READY" (RTU) or "PORT <n>" (TCP) once it serves,
 * and runs until it is terminated. */
#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static modbus_mapping_t *make_mapping(void)
{
    modbus_mapping_t *map = modbus_mapping_new(0, 0, 0x10000, 0);
    if (!map)
        return NULL;
    for (int r = 0; r < 0x10000; ++r)
        map->tab_registers[r] = (uint16_t)((r * 7 + 3) & 0xFFFF);
    return map;
}

static int serve_rtu(const char *device, int address)
{
    modbus_t *ctx = modbus_new_rtu(device, 115200, 'N', 8, 1);
    modbus_mapping_t *map = make_mapping();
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
            modbus_reply(ctx, query, rc, map);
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
    modbus_mapping_t *map = make_mapping();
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
            if (rc > 0)
                modbus_reply(ctx, query, rc, map);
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
    if (argc == 4 && strcmp(argv[1], "rtu") == 0)
        return serve_rtu(argv[2], atoi(argv[3]));
    if (argc == 2 && strcmp(argv[1], "tcp") == 0)
        return serve_tcp();
    fprintf(stderr, "usage: modbus_peer rtu <device> <address> | modbus_peer tcp\n");
    return 2;
}
