// The built program going through the start-up search, headless, with its own
// temporary location, the prompt hook and a stand-in ping first in PATH: one
// run per discovery mode and failure, with the boxes' exact texts in the three
// languages, the search result as start-up logs it, and the exit code.
// The program also runs with its default discovery destinations in a network
// of this test's own, where the general broadcast reaches a fake responder.

#include "app/SingleApplication.h"
#include "childprocess.h"
#include "fakedevice.h"
#include "fakediscovery.h"
#include "searchfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace searchtest;

namespace {

// A run's limit: for a hang, generous for a loaded machine.
constexpr int kRunTimeoutMs = 120000;
const QByteArray mainWindowUp = "main ui init finish";

// One copy of the program in a folder of its own, with the given configuration.
class Program
{
public:
    explicit Program(const QByteArray& ini, const QString& answer)
    {
        const QString exe = m_app.filePath("korvoScanner");
        if (::link(KORVO_SCANNER_EXE, QFile::encodeName(exe).constData()) != 0)
            QFile::copy(QStringLiteral(KORVO_SCANNER_EXE), exe);
        writeFile(m_app.filePath("jivScanConfig.ini"), ini);
        writeFile(m_app.filePath("jivScanSetDefault.ini"), "[jivScanSet]\n");

        writeStandInPing(m_bin.path());

        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
        m_env.insert("TMPDIR", m_tmp.path());
        m_env.insert("XDG_RUNTIME_DIR", m_tmp.path());
        m_env.insert("KORVO_AUTO_ANSWER", answer);
        m_env.insert("KORVO_DISCOVERY_TARGETS", "127.0.0.77");
        m_env.insert("LC_ALL", "C.UTF-8"); // the hook's lines carry Cyrillic and Chinese
        m_env.insert("PATH", m_bin.path() + ":" + m_env.value("PATH"));
    }

    // Without the destination seam: the program uses its default destinations.
    void useDefaultDestinations() { m_env.remove("KORVO_DISCOVERY_TARGETS"); }

    QProcess* start()
    {
        auto* p = new QProcess;
        m_processes.append(p);
        p->setProcessEnvironment(m_env);
        p->setWorkingDirectory(m_tmp.path());
        p->start(m_app.filePath("korvoScanner"), QStringList());
        return p;
    }
    ~Program()
    {
        for (QProcess* p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
    }
    QByteArray pingCalls() const { return readFile(m_bin.filePath("calls")); }
    // Asks the running program to quit as a second start would.
    bool askToQuit() const
    {
        return testutil::sendToInstance(m_tmp.filePath("scan/korvoScanner"), SingleApplication::quitRequest);
    }

private:
    QTemporaryDir m_app;
    QTemporaryDir m_tmp;
    QTemporaryDir m_bin;
    QProcessEnvironment m_env;
    QVector<QProcess*> m_processes;
};

// Reads the program's output until it shows the text or ends; true when shown.
bool waitForOutput(QProcess* p, const QByteArray& text, QByteArray* out, QByteArray* err)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kRunTimeoutMs) {
        *out += p->readAllStandardOutput();
        *err += p->readAllStandardError();
        if (out->contains(text))
            return true;
        if (p->state() == QProcess::NotRunning)
            return false;
        p->waitForReadyRead(200);
    }
    return false;
}

QByteArray iniFor(const QByteArray& language, const QByteArray& search)
{
    return "[Log]\nLogManage=Yes\n[Language]\nUiShow=" + language + "\n" + search;
}

const QByteArray manualEntry = "manualIpDevice=\"net;XXX.RUQ-XXX.XXX;127.0.0.%1\"\n";

} // namespace

// True when the process now has a network of its own (set before any thread starts).
bool g_ownNetwork = false;

// Runs the "ip" tool with the arguments; true when it succeeded.
bool ip(const QStringList& arguments)
{
    QString tool = QStandardPaths::findExecutable(QStringLiteral("ip"));
    if (tool.isEmpty())
        tool = QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin"});
    QProcess p;
    p.start(tool, arguments);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class tst_searchrun : public QObject
{
    Q_OBJECT

private slots:
    void resultCodes_data();
    void resultCodes();
    void quitRequestEndsSearch();
    void signalDuringRememberedCheck();
    void replyNamingAnAddressIsDropped();
    void defaultDestinationsFindResponder();
};

void tst_searchrun::resultCodes_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("boxes"); // the hook's lines, in order
    QTest::addColumn<QByteArray>("result"); // start-up's log line for the search's result
    QTest::addColumn<int>("exitCode");      // -2: the main window opens (the run is then ended)
    QTest::addColumn<QByteArray>("pinged");

    const QByteArray noSearchKeys = "[Devices]\ndeviceType=USB\n";
    const QByteArray usb = requiredKeys + "[Devices]\ndeviceType=USB\n";
    const QByteArray manual = requiredKeys + "[Devices]\ndeviceType=MANUALIP\n";
    const QString ok = QStringLiteral(" -> Ok");

    QTest::newRow("configuration unusable, english")
        << iniFor("english", noSearchKeys) << "default"
        << QStringList{"[find] Find Configuration Files jivScanConfig.ini fail" + ok} << QByteArray("return fail with ui ")
        << 1 << QByteArray();
    QTest::newRow("configuration unusable, russian")
        << iniFor("russian", noSearchKeys) << "default"
        << QStringList{QString::fromUtf8("[Обнаружено] Поиск профиля jivScanConfig.ini Неудача") + ok}
        << QByteArray("return fail with ui ") << 1 << QByteArray();
    QTest::newRow("configuration unusable, chinese")
        << iniFor("chinese", noSearchKeys) << "default"
        << QStringList{QString::fromUtf8("[查找] 查找配置文件 jivScanConfig.ini 失败") + ok}
        << QByteArray("return fail with ui ") << 1 << QByteArray();

    QTest::newRow("USB, none, english")
        << iniFor("english", usb) << "default"
        << QStringList{"[warn] Scanner not connected Please check if the power is turned on, "
                       "Please check if the USB cable is connected, " + ok}
        << QByteArray("return but show main ui") << -2 << QByteArray();
    QTest::newRow("USB, none, russian")
        << iniFor("russian", usb) << "default"
        << QStringList{QString::fromUtf8("[warn] Сканер не подключен Проверьте, включен ли источник питания, "
                                         "Проверьте, подключена ли линия USB, ") + ok}
        << QByteArray("return but show main ui") << -2 << QByteArray();
    QTest::newRow("USB, none, chinese")
        << iniFor("chinese", usb) << "default"
        << QStringList{QString::fromUtf8("[warn] 扫描仪未连接 请检查电源是否开启, 请检查usb线是否连接, ") + ok}
        << QByteArray("return but show main ui") << -2 << QByteArray();

    QTest::newRow("hand entry answers")
        << iniFor("english", manual + QString::fromLatin1(manualEntry).arg(9).toLatin1()) << "default" << QStringList()
        << QByteArray("dstDeviceInfo: net;XXX.RUQ-XXX.XXX;127.0.0.9") << -2 << QByteArray("-c 2 -W 1 127.0.0.9\n");
    QTest::newRow("hand entry silent, english")
        << iniFor("english", manual + QString::fromLatin1(manualEntry).arg(8).toLatin1()) << "default"
        << QStringList{"[warn] Scanner not connected Please check if the power is turned on, "
                       "Please check if the network connection is normal, " + ok}
        << QByteArray("return but show main ui") << -2 << QByteArray("-c 2 -W 1 127.0.0.8\n");
    QTest::newRow("hand entry silent, russian")
        << iniFor("russian", manual + QString::fromLatin1(manualEntry).arg(8).toLatin1()) << "default"
        << QStringList{QString::fromUtf8("[warn] Сканер не подключен Проверьте, включен ли источник питания, "
                                         "Проверьте правильность подключения к сети., ") + ok}
        << QByteArray("return but show main ui") << -2 << QByteArray("-c 2 -W 1 127.0.0.8\n");
    QTest::newRow("hand entry of the local machine")
        << iniFor("english", manual + "manualIpDevice=\"net;XXX.RUQ-XXX.XXX;0.0.0.0\"\n") << "default"
        << QStringList{"[warn] Scanner not connected Please check if the power is turned on, "
                       "Please check if the network connection is normal, " + ok}
        << QByteArray("return but show main ui") << -2 << QByteArray();
    QTest::newRow("hand entry of the general broadcast")
        << iniFor("english", manual + "manualIpDevice=\"net;XXX.RUQ-XXX.XXX;255.255.255.255\"\n") << "default"
        << QStringList{"[warn] Scanner not connected Please check if the power is turned on, "
                       "Please check if the network connection is normal, " + ok}
        << QByteArray("return but show main ui") << -2 << QByteArray();
    QTest::newRow("hand entry of two fields, chinese")
        << iniFor("chinese", manual + "manualIpDevice=\"net;127.0.0.9\"\n") << "default"
        << QStringList{QString::fromUtf8("[warn] 扫描仪未连接 请检查电源是否开启, 请检查网络连接是否正常, ") + ok}
        << QByteArray("return but show main ui") << -2 << QByteArray();

    QTest::newRow("AUTOFIND, nothing found")
        << iniFor("english", requiredKeys + "[Devices]\ndeviceType=AUTOFIND\n") << "default"
        << QStringList{"[warn] Scanner not connected Please check if the power is turned on, "
                       "Please check if the USB cable is connected, Please check if the network connection is normal, " +
                       ok}
        << QByteArray("return but show main ui") << -2 << QByteArray();
    QTest::newRow("AUTOFIND, nothing found, russian")
        << iniFor("russian", requiredKeys + "[Devices]\ndeviceType=AUTOFIND\n") << "default"
        << QStringList{QString::fromUtf8("[warn] Сканер не подключен Проверьте, включен ли источник питания, "
                                         "Проверьте, подключена ли линия USB, Проверьте правильность подключения к сети., ") +
                       ok}
        << QByteArray("return but show main ui") << -2 << QByteArray();
    QTest::newRow("AUTOFIND, nothing found, chinese")
        << iniFor("chinese", requiredKeys + "[Devices]\ndeviceType=AUTOFIND\n") << "default"
        << QStringList{QString::fromUtf8("[warn] 扫描仪未连接 请检查电源是否开启, 请检查usb线是否连接, 请检查网络连接是否正常, ") + ok}
        << QByteArray("return but show main ui") << -2 << QByteArray();
    QTest::newRow("no mode, adding by hand declined, english")
        << iniFor("english", requiredKeys + "[Devices]\ndeviceType=\n") << "Cancel"
        << QStringList{"[confirm] Can't find the device and manually add it? -> Cancel"}
        << QByteArray("return fail with no ui ") << 1 << QByteArray();
    QTest::newRow("no mode, adding by hand declined, chinese")
        << iniFor("chinese", requiredKeys + "[Devices]\ndeviceType=\n") << "Cancel"
        << QStringList{QString::fromUtf8("[确认] 没找到设备、需要手动添加设备吗？ -> Cancel")}
        << QByteArray("return fail with no ui ") << 1 << QByteArray();
    QTest::newRow("no mode, adding by hand declined, russian")
        << iniFor("russian", requiredKeys + "[Devices]\ndeviceType=\n") << "Cancel"
        << QStringList{QString::fromUtf8("[Подтверждение] Не нашли устройство, нужно ли добавлять устройство вручную? "
                                         "-> Cancel")}
        << QByteArray("return fail with no ui ") << 1 << QByteArray();
}

void tst_searchrun::resultCodes()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, answer);
    QFETCH(QStringList, boxes);
    QFETCH(QByteArray, result);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, pinged);

    Program program(ini, answer);
    QProcess* p = program.start();
    QByteArray out;
    QByteArray err;
    if (exitCode == -2) {
        QVERIFY2(waitForOutput(p, mainWindowUp, &out, &err), out.constData());
    } else {
        QVERIFY(p->waitForFinished(kRunTimeoutMs));
        out = p->readAllStandardOutput();
        err = p->readAllStandardError();
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), exitCode);
        QVERIFY(!out.contains(mainWindowUp));
    }
    QVERIFY2(out.contains(result), out.constData());

    QStringList shown;
    for (const QString& line : QString::fromUtf8(err).split('\n')) {
        if (line.startsWith(QLatin1String("auto-answer: ")))
            shown << line.mid(13);
    }
    QCOMPARE(shown, boxes);
    QCOMPARE(program.pingCalls(), pinged);
}

// A second start asks a searching program to quit: the search stops and the
// program ends with 0 instead of waiting on its chooser.
void tst_searchrun::quitRequestEndsSearch()
{
    Program program(iniFor("chinese", requiredKeys + "[Devices]\ndeviceType=\n"), QStringLiteral("Ok"));
    QProcess* first = program.start();
    QByteArray out;
    QByteArray err;
    QVERIFY2(waitForOutput(first, "show choose device", &out, &err), out.constData()); // after adding by hand was accepted

    QProcess* second = program.start();
    QVERIFY(second->waitForFinished(kRunTimeoutMs));
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(first->waitForFinished(kRunTimeoutMs));
    out += first->readAllStandardOutput();
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);
    QVERIFY2(out.contains("application quits, search stopped"), out.constData());
    QVERIFY(!out.contains(mainWindowUp));
}

// SIGTERM while the search waits for the ping of a remembered device: the
// search stops at once (no decision is made after the quit), the ping's
// process is ended with it, and the program ends with 0 at once, not after
// the ping's time limit.
void tst_searchrun::signalDuringRememberedCheck()
{
    Program program(iniFor("english", requiredKeys + "[Devices]\ndeviceType=\ndevice1=Holmcrest.RUQ-A1&127.0.0.66\n"),
                    QStringLiteral("Cancel"));
    QProcess* p = program.start();
    QByteArray out;
    QByteArray err;
    const QByteArray waitLine = "sleep wait ping finish";
    QVERIFY2(waitForOutput(p, waitLine, &out, &err), out.constData());
    QCOMPARE(::kill(pid_t(p->processId()), SIGTERM), 0);
    // the ping is never released: only its end by the quit lets the program go
    QVERIFY(p->state() == QProcess::NotRunning || p->waitForFinished(5000));
    out += p->readAllStandardOutput();
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    const QByteArray afterQuit = out.mid(out.indexOf("quit requested by signal"));
    QVERIFY2(out.indexOf("quit requested by signal") > out.indexOf(waitLine), out.constData());
    QVERIFY2(afterQuit.contains("application quits, search stopped"), out.constData());
    QVERIFY2(afterQuit.contains("ping 127.0.0.66 ended: the program quits"), out.constData());
    QCOMPARE(afterQuit.count(waitLine), 0);
    QVERIFY2(!out.contains("time out close find ui"), out.constData());
    QVERIFY(!out.contains(mainWindowUp));
}

// A reply whose text holds ";" cannot give a device string of its own fields:
// it is dropped, and nothing connects to the address written in it (nor to
// its sender, which named no device).
void tst_searchrun::replyNamingAnAddressIsDropped()
{
    FakeDevice named(QHostAddress(QStringLiteral("127.0.0.171")), 16002);
    FakeDevice sender(QHostAddress(QStringLiteral("127.0.0.172")), 16002);
    if (!named.start() || !sender.start())
        QFAIL("127.0.0.171:16002 or 127.0.0.172:16002 is taken");
    FakeDiscoveryResponder responder(QHostAddress(QStringLiteral("127.0.0.77")));
    QVERIFY(responder.isListening());
    FakeDiscoveryResponder::Answer reply;
    reply.text = "Name;127.0.0.171;x.0A0B0C0D0E0F";
    reply.from = QHostAddress(QStringLiteral("127.0.0.172"));
    responder.setScript({reply});

    Program program(iniFor("english", requiredKeys + "[Show]\nShowAllDevice=yes\n[Devices]\ndeviceType=AUTOFIND\n"),
                    QStringLiteral("default"));
    QProcess* p = program.start();
    QByteArray out;
    QByteArray err;
    QVERIFY2(waitForOutput(p, mainWindowUp, &out, &err), out.constData());
    QVERIFY(responder.answered() >= 1);
    QVERIFY2(out.contains("holds ';', skip"), out.constData());
    QVERIFY2(out.contains("return but show main ui"), out.constData());
    // the run ends through the main window's close: whatever it would connect to, it has by then
    QVERIFY(program.askToQuit());
    QVERIFY(p->waitForFinished(kRunTimeoutMs));
    out += p->readAllStandardOutput();
    QCOMPARE(p->exitCode(), 0);
    QCOMPARE(named.connectionCount(), 0);
    QCOMPARE(sender.connectionCount(), 0);
}

// The program's general broadcast in a network of this process's own: only
// loopback, with the default route over it, so "255.255.255.255" reaches the
// responder listening on every address, and nothing leaves the namespace.
void tst_searchrun::defaultDestinationsFindResponder()
{
    if (!g_ownNetwork)
        QSKIP("no network namespace of its own (needs CAP_SYS_ADMIN)");
    QVERIFY(ip({"route", "replace", "default", "dev", "lo", "src", "127.0.0.1"}));

    FakeDiscoveryResponder responder(QHostAddress::AnyIPv4);
    QVERIFY(responder.isListening());
    FakeDiscoveryResponder::Answer reply;
    reply.text = "Holmcrest.RUQ-A.0A0B0C0D0E0F";
    reply.onlyFor = QByteArray("HOLMCREST-SCANNER-QUERY");
    responder.setScript({reply});

    Program program(iniFor("english", "[BroadCast]\nQueryRequest=HOLMCREST-SCANNER-QUERY\nQueryReponsePre=RUQ-A%\n"
                                      "[LinuxUsb]\nVid=206D\nPids=0231&M1%\n[Devices]\ndeviceType=AUTOFIND\n"),
                    QStringLiteral("default"));
    program.useDefaultDestinations();
    QProcess* p = program.start();
    QByteArray out;
    QByteArray err;
    QVERIFY2(waitForOutput(p, mainWindowUp, &out, &err), out.constData());
    QVERIFY2(out.contains("udp mask 255.255.255.255 send HOLMCREST-SCANNER-QUERY"), out.constData());
    QVERIFY2(out.contains("dstDeviceInfo: net;Holmcrest.RUQ-A.0A0B0C0D0E0F;127.0.0.1"), out.constData());
    QVERIFY(!responder.received().isEmpty());
    QCOMPARE(responder.received().first().bytes, QByteArray("HOLMCREST-SCANNER-QUERY"));
    QVERIFY(responder.answered() >= 1);
}

// A network namespace of the process's own with loopback up, as the suite's.
bool enterOwnNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    if (up) {
        ifr.ifr_flags |= IFF_UP;
        up = ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    }
    ::close(fd);
    return up;
}

int main(int argc, char** argv)
{
    // before any thread exists, so every thread and child shares the new network
    g_ownNetwork = enterOwnNetwork();
    QCoreApplication app(argc, argv);
    tst_searchrun test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_searchrun.moc"
