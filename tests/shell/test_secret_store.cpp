// The desktop's keyring behind a session bus that does not answer: a keyring
// call never holds the program's window still.
#include "SecretStore.h"
#include "SessionBus.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QtEndian>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

// The session bus address for the test, put back afterwards.
class Bus_Address_Guard {
public:
    explicit Bus_Address_Guard(const QString &address) : saved_(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    ~Bus_Address_Guard()
    {
        if (saved_.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", saved_);
    }

private:
    QByteArray saved_;
};

// A bus daemon of the test's own, on a socket in a private folder.
class Test_Bus_Daemon {
public:
    Test_Bus_Daemon()
    {
        const QString program = QStandardPaths::findExecutable("dbus-daemon");
        if (program.isEmpty())
            return;
        process_.start(program, {"--session", "--nofork", "--print-address=1",
                                 "--address=unix:path=" + dir_.filePath("bus")});
        if (!process_.waitForStarted(15000))
            return;
        while (!output_.contains('\n') && process_.waitForReadyRead(15000))
            output_ += process_.readAllStandardOutput();
        Address = QString::fromUtf8(output_.left(output_.indexOf('\n'))).trimmed();
    }
    ~Test_Bus_Daemon()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process_.processId()), SIGCONT);
        process_.terminate();
        if (!process_.waitForFinished(15000)) {
            process_.kill();
            process_.waitForFinished(15000);
        }
    }
    void Stop() { ::kill(pid_t(process_.processId()), SIGSTOP); }
    void Go_On() { ::kill(pid_t(process_.processId()), SIGCONT); }

    QString Address;

private:
    QTemporaryDir dir_;
    QProcess process_;
    QByteArray output_;
};

// One keyring read, the window's messages counted meanwhile by a timer.
struct Read_Outcome {
    TSecret_Store::Result Result;
    QString Error;
    int Ticks;
    qint64 Ms;
};

constexpr int Store_Limit_Ms = 120000;

Read_Outcome Read_Proxy_Password()
{
    const auto store = Make_Keyring_Store("K9300SIM-test", Store_Limit_Ms);
    int ticks = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start();
    QElapsedTimer clock;
    clock.start();
    QString value, error;
    const TSecret_Store::Result result = store->Read("AutomaticUpdate/ProxySettings/PW", value, error);
    return {result, error, ticks, clock.elapsed()};
}

void Expect_No_Answer_Without_A_Wait(const Read_Outcome &r)
{
    EXPECT_EQ(r.Result, TSecret_Store::Failed);
    EXPECT_EQ(r.Error, "the desktop's session bus does not answer");
    EXPECT_GE(r.Ticks, 2) << "the window's messages were handled while the call waited";
    EXPECT_LT(r.Ms, Store_Limit_Ms) << "the call ends within its limit";
}

} // namespace

// A socket that takes the connection and never says a word.
TEST(KeyringStore, ASilentBusSocketHoldsNothingStill)
{
    QTemporaryDir dir;
    QLocalServer server;
    ASSERT_TRUE(server.listen(dir.filePath("bus")));
    QList<QLocalSocket *> taken;
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        while (QLocalSocket *s = server.nextPendingConnection())
            taken << s;
    });
    const Bus_Address_Guard bus("unix:path=" + dir.filePath("bus"));
    const Read_Outcome r = Read_Proxy_Password();
    Expect_No_Answer_Without_A_Wait(r);
    EXPECT_FALSE(taken.isEmpty()) << "the socket was reached";
}

namespace {
// A bus that takes the greeting and answers every ping, but never the Hello
// each client sends first: the keyring library's connection waits for that
// answer.
class Ping_Only_Bus {
public:
    explicit Ping_Only_Bus(const QString &path)
    {
        QObject::connect(&server_, &QLocalServer::newConnection, [this] {
            while (QLocalSocket *s = server_.nextPendingConnection())
                QObject::connect(s, &QLocalSocket::readyRead, s, [this, s] { Read(s); });
        });
        Listening = server_.listen(path);
    }
    bool Listening = false;
    bool Hello_Asked = false;

private:
    void Read(QLocalSocket *s)
    {
        QByteArray &in = buffers_[s];
        in += s->readAll();
        if (!begun_.contains(s)) {
            if (in.contains("AUTH") && in.endsWith("\r\n") && !in.contains("BEGIN")) {
                s->write("OK 0123456789abcdef0123456789abcdef\r\n");
                in.clear();
            }
            if (!in.startsWith("BEGIN\r\n"))
                return;
            in.remove(0, 7);
            begun_ << s;
        }
        // The program writes little-endian.
        const auto u32 = [&in](int at) { return qFromLittleEndian<quint32>(in.constData() + at); };
        while (in.size() >= 16) {
            const qsizetype size = ((16 + qsizetype(u32(12)) + 7) & ~qsizetype(7)) + qsizetype(u32(4));
            if (in.size() < size)
                return;
            Hello_Asked = Hello_Asked || in.left(size).contains("Hello");
            if (in.left(size).contains("Ping")) {
                // A method return, no body, whose one header field is the
                // serial it answers.
                QByteArray reply("l\2\0\1", 4);
                for (const quint32 v : {0u, 1u, 8u, 0x00750105u, u32(8)}) {
                    const quint32 le = qToLittleEndian(v);
                    reply += QByteArray(reinterpret_cast<const char *>(&le), 4);
                }
                s->write(reply);
            }
            in.remove(0, size);
        }
    }
    QLocalServer server_;
    QHash<QLocalSocket *, QByteArray> buffers_;
    QSet<QLocalSocket *> begun_;
};
} // namespace

// The keyring library would wait for that Hello with the window held still:
// the bus check asks as the library does, and gives up within its limit.
TEST(KeyringStore, ABusThatAnswersAPingButNeverHelloFailsTheBusCheck)
{
    QTemporaryDir dir;
    Ping_Only_Bus server(dir.filePath("bus"));
    ASSERT_TRUE(server.Listening);
    const Bus_Address_Guard bus("unix:path=" + dir.filePath("bus"));
    QString why;
    EXPECT_FALSE(Session_Bus_Answers(1000, why));
    EXPECT_EQ(why.toStdString(), "the desktop's session bus does not answer");
    EXPECT_TRUE(server.Hello_Asked) << "the check got as far as its Hello";
}

// A real bus daemon, stopped: then going on again, with no keyring on it.
TEST(KeyringStore, AStoppedBusDaemonHoldsNothingStillAndNoKeyringIsSaidInPlainWords)
{
    Test_Bus_Daemon daemon;
    ASSERT_FALSE(daemon.Address.isEmpty()) << "dbus-daemon did not start";
    const Bus_Address_Guard bus(daemon.Address);

    daemon.Stop();
    Expect_No_Answer_Without_A_Wait(Read_Proxy_Password());

    daemon.Go_On();
    const Read_Outcome r = Read_Proxy_Password();
    EXPECT_EQ(r.Result, TSecret_Store::Failed);
    EXPECT_FALSE(r.Error.contains("Unknown error", Qt::CaseInsensitive)) << r.Error.toStdString();
    EXPECT_TRUE(r.Error.contains("keyring")) << r.Error.toStdString();
}

// The keyring library is a module beside the program, opened at the first
// password: one that cannot be opened fails every call as a keyring that does
// not answer, its reason in the message.
TEST(KeyringStore, AKeyringModuleThatCannotBeOpenedFailsEveryCallWithTheReason)
{
    Test_Bus_Daemon daemon;
    ASSERT_FALSE(daemon.Address.isEmpty()) << "dbus-daemon did not start";
    const Bus_Address_Guard bus(daemon.Address);
    const auto store = Make_Keyring_Store("K9300SIM-test", 60000, "k9300sim-keyring-not-built.so");
    const QString reason = QStringLiteral("the keyring module (%1/k9300sim-keyring-not-built.so) could not be opened: ")
                               .arg(QCoreApplication::applicationDirPath());
    QString value, error;
    EXPECT_EQ(store->Read("probe", value, error), TSecret_Store::Failed);
    EXPECT_TRUE(error.startsWith(reason)) << error.toStdString();
    error.clear();
    EXPECT_FALSE(store->Write("probe", "secret", error));
    EXPECT_TRUE(error.startsWith(reason)) << error.toStdString();
    error.clear();
    EXPECT_FALSE(store->Remove("probe", error));
    EXPECT_TRUE(error.startsWith(reason)) << error.toStdString();
}
