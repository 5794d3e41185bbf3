// Discovery of the start-up search: the destination list and its seam, the
// query datagrams as a fake responder receives them, the reading of replies
// (rules as data rows, fed straight to the reader), and the end of the search
// window with real replies.
//
// Responders bind 127.0.0.91 and 127.0.0.92 on port 15999.

#include "common/discovery.h"
#include "customControl/dialogMessagebox.h"
#include "fakediscovery.h"
#include "devicechoice/listDevice.h"
#include "../protocol/pctestsupport.h"
#include "platform/processRunner.h"
#include "search/searchDevice.h"
#include "searchfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>
#include <spdlog/spdlog.h>

using namespace searchtest;

namespace {

// Two loopback addresses let one machine play two devices: the search keeps one row per sender
// address, so a reply must come from the other address to count as another device.
const QHostAddress responderA(QStringLiteral("127.0.0.91"));
const QHostAddress responderB(QStringLiteral("127.0.0.92"));
// Both names hold the maker text that the reader accepts in any letter case, so they are found
// whatever the configured accepted-reply text says.
const QByteArray nameA = "Holmcrest.RUQ-A.0A0B0C0D0E0F";
const QByteArray nameB = "Holmcrest.RUQ-B.0A0B0C0D0E10";

// startSeacrh() opens the chooser itself and hands out no pointer, so the tests look for it among
// the top-level widgets. Null means it is not on screen yet; callers poll until it is.
listDevice* shownChooser()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* chooser = qobject_cast<listDevice*>(w); chooser && chooser->isVisible())
            return chooser;
    }
    return nullptr;
}

// Builds one scripted reply that is used up once sent. With the sender left out, the tests expect
// the reply under the responder's own address.
FakeDiscoveryResponder::Answer answer(const QByteArray& text, int delayMs = 0, const QHostAddress& from = {})
{
    FakeDiscoveryResponder::Answer a;
    a.text = text;
    a.delayMs = delayMs;
    a.from = from;
    a.once = true;
    return a;
}

} // namespace

// Each test builds its own searchDevice. Some feed handleReply() or sendQueries() directly; the
// others run the whole startSeacrh() against a fake responder, with a timer acting as the user at
// the chooser.
class tst_searchdiscovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void destinations();
    void queriesSent();
    void replyRules_data();
    void replyRules();
    void repeatedReplies();
    void floodFromOneSender();
    void endOfWindowAfterReplies();
    void lateReplyDuringRememberedCheck();
    void localIps();

private:
    // Made anew before each test function and released after it, so the settings one test ships do
    // not reach the next.
    QScopedPointer<Installation> m_inst;
    // Holds the ping script, so it has to live as long as the test object and not just for one
    // test function.
    QTemporaryDir m_bin;
};

void tst_searchdiscovery::initTestCase()
{
    spdlog::default_logger()->set_level(spdlog::level::off);
    // a ping that takes its time and answers for 127.0.0.9 only
    const QString ping = m_bin.filePath("ping");
    QVERIFY(writeFile(ping, "#!/bin/sh\nsleep 3\ncase \"$*\" in *127.0.0.9) echo 'ttl=64 time=1 ms'; exit 0;; esac\n"
                            "exit 1\n"));
    // A newly written file has no execute permission, and without it the script could not be
    // started as a program.
    QVERIFY(QFile::setPermissions(ping, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    platform::processRunner::setProgramPath(QStringLiteral("ping"), ping);
}

void tst_searchdiscovery::init()
{
    resetStartupState();
    m_inst.reset(new Installation);
    discovery::setTargetsForTest({});
}

void tst_searchdiscovery::cleanup()
{
    discovery::setTargetsForTest({});
    // Outside an event loop, deleteLater() requests stay queued. They are carried out here, before
    // the remaining top-level widgets are listed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The list is a copy, so deleting a box does not upset the iteration. A box left open would
    // still be a top-level widget in the next test.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<dialogMessagebox*>(w))
            delete w;
    }
    m_inst.reset();
}

// The setter wins over the variable; the variable replaces the whole list;
// without either the list starts with the general broadcast.
void tst_searchdiscovery::destinations()
{
    const QByteArray old = qgetenv(discovery::targetsVariable);
    // One entry per parsing rule: the blank before an address is trimmed, zero-padded parts are
    // read as decimal (094 gives 94), and a host name, a part above 255, a hexadecimal form and
    // empty entries are dropped.
    qputenv(discovery::targetsVariable, "127.0.0.93, 127.000.000.094,host.example,127.0.0.300,0x7f.0.0.1,,");
    QCOMPARE(discovery::destinations(), (QStringList{"127.0.0.93", "127.0.0.94"}));
    // The variable is still set at this point, which is what makes this a test of precedence.
    discovery::setTargetsForTest({"127.0.0.95"});
    QCOMPARE(discovery::destinations(), QStringList{"127.0.0.95"});
    // An empty list lifts the override; the variable has to go as well before the built-in list is
    // used.
    discovery::setTargetsForTest({});
    qunsetenv(discovery::targetsVariable);
    int entries = 0;
    const QStringList general = discovery::destinations([&entries](const QNetworkAddressEntry&) { ++entries; });
    QCOMPARE(general.value(0), QStringLiteral("255.255.255.255"));
    // The interfaces differ between machines, so only a bound is checked: an entry adds at most
    // one destination after the general broadcast. Three entries allow up to four destinations,
    // fewer if some add none.
    QVERIFY(entries >= general.size() - 1);
    // An interface entry without a broadcast address yields a null address, whose text is empty;
    // it must not become a destination.
    QVERIFY(!general.contains(QString()));
    qputenv(discovery::targetsVariable, old);
}

// Text-major order, UTF-8 up to a NUL, empty texts as empty datagrams, all
// from the one port the first send bound.
void tst_searchdiscovery::queriesSent()
{
    FakeDiscoveryResponder a(responderA);
    FakeDiscoveryResponder b(responderB);
    QVERIFY(a.isListening() && b.isListening());
    // The first address is listed twice on purpose: duplicates are kept, so four texts give eight
    // datagrams at one responder and four at the other.
    discovery::setTargetsForTest({"127.0.0.91", "127.0.0.92", "127.0.0.91"});

    searchDevice search;
    // The length is given because the text holds a NUL: six Cyrillic letters of two bytes, the NUL
    // and three letters make 16 bytes. Without it the conversion would stop at the NUL and the cut
    // would go untested.
    search.listQueryRequest = QStringList{"Q1", "", QString::fromUtf8("Сканер\0cut", 16), ""};
    // sendQueries() is called without startSeacrh(), so the test supplies the socket. It is left
    // unbound to show that sending does the binding.
    search.udpSocket = new QUdpSocket(&search);
    QCOMPARE(search.udpSocket->state(), QAbstractSocket::UnconnectedState);
    search.sendQueries();
    QCOMPARE(search.udpSocket->state(), QAbstractSocket::BoundState);
    // Bound to the wildcard address, the socket can receive replies on whichever interface they
    // arrive; both forms of the wildcard will do.
    QVERIFY(search.udpSocket->localAddress() == QHostAddress::Any ||
            search.udpSocket->localAddress() == QHostAddress::AnyIPv4);

    const QByteArray cyrillic = QString::fromUtf8("Сканер").toUtf8();
    QVERIFY(a.waitForDatagrams(8, 5000));
    QVERIFY(b.waitForDatagrams(4, 5000));
    // A text goes to all destinations before the next text starts, so the address listed twice
    // sees its copies side by side. Destination-major order would give the four texts in sequence,
    // twice over.
    QCOMPARE(a.receivedBytes(), (QList<QByteArray>{"Q1", "Q1", "", "", cyrillic, cyrillic, "", ""}));
    QCOMPARE(b.receivedBytes(), (QList<QByteArray>{"Q1", "", cyrillic, ""}));
    for (const auto& d : a.received() + b.received()) {
        QCOMPARE(d.senderPort, search.udpSocket->localPort());
        // An unbound socket also reports port 0, so equal ports alone would not prove a real one.
        QVERIFY(d.senderPort != 0);
    }
}

// Rows differ from one another in as little as one input, so that the log line shows which rule
// decided. Names in the accepted-reply text are separated by a percent sign.
void tst_searchdiscovery::replyRules_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("accepted"); // the accepted-reply text
    QTest::addColumn<QString>("showAll");
    QTest::addColumn<QString>("record"); // empty: skipped
    QTest::addColumn<QString>("logLine");

    const QString pre = QStringLiteral("RS4-A01%Q5700-01%");
    // This name would pass by its model and by its maker, so the refusal comes from the port
    // alone.
    QTest::newRow("port 0") << QByteArray("Holmcrest.RS4-A01.AA") << "127.0.0.5" << 0 << pre << "no" << ""
                            << "get port empty then get next";
    // Refused although show-all is on and the maker's name is present: the test for a dot comes
    // before those rules.
    QTest::newRow("no dot") << QByteArray("HOLMCREST") << "127.0.0.5" << 5 << pre << "yes" << ""
                            << "strDatagram not support skip";
    // Here the complete datagram is looked up in the accepted text; the part after its dot, "x",
    // is not what the log reports.
    QTest::newRow("whole text") << QByteArray("RS4-A01.x") << "127.0.0.5" << 5 << "RS4-A01.x%" << "no"
                                << "net;RS4-A01.x;127.0.0.5" << "find valid scan device RS4-A01.x";
    QTest::newRow("model name") << QByteArray("Maker.Q5700-01.AABB") << "127.0.0.5" << 5 << pre << "no"
                                << "net;Maker.Q5700-01.AABB;127.0.0.5" << "find valid scan device Q5700-01";
    QTest::newRow("model name is case-sensitive")
        << QByteArray("Maker.q5700-01.AABB") << "127.0.0.5" << 5 << pre << "no" << "" << "not find valid scan device skip";
    // Nothing stands between the two dots, and the empty model counts as found, so the log line
    // ends in a blank.
    QTest::newRow("empty model") << QByteArray("Maker..AABB") << "127.0.0.5" << 5 << pre << "no"
                                 << "net;Maker..AABB;127.0.0.5" << "find valid scan device ";
    // The capital letter shows that the setting is read without regard to case; the "no dot" row
    // uses the lower-case form.
    QTest::newRow("show all") << QByteArray("Other.Z9.001122") << "127.0.0.5" << 5 << pre << "Yes"
                              << "net;Other.Z9.001122;127.0.0.5" << "show all find device";
    // The two letters are found in the middle of "Alpha" and in lower case, so the match is
    // neither on whole words nor case-sensitive.
    QTest::newRow("PH inside a word") << QByteArray("Alpha.Z9.1") << "127.0.0.5" << 5 << pre << "no"
                                      << "net;Alpha.Z9.1;127.0.0.5" << "is ph device then show it";
    QTest::newRow("holmcrest in any case") << QByteArray("holmcrest.Z9.1") << "127.0.0.5" << 5 << pre << "no"
                                           << "net;holmcrest.Z9.1;127.0.0.5" << "is Holmcrest device then show it";
    // The same datagram as in "show all", with the setting off: no other rule takes it.
    QTest::newRow("no rule") << QByteArray("Other.Z9.001122") << "127.0.0.5" << 5 << pre << "no" << ""
                             << "not find valid scan device skip";
    // The explicit length carries the bytes after the NUL into the datagram. They hold a ';',
    // which would get the reply refused, so the row also shows that the text is cut before that
    // check.
    QTest::newRow("text ends at NUL") << QByteArray("Holmcrest.Z9.1\0;rm -rf /", 25) << "127.0.0.5" << 5 << pre
                                      << "no" << "net;Holmcrest.Z9.1;127.0.0.5" << "is Holmcrest device then show it";
    QTest::newRow("UTF-8 name") << QString::fromUtf8("Holmcrest.Сканер.1").toUtf8() << "127.0.0.5" << 5 << pre << "no"
                                << QString::fromUtf8("net;Holmcrest.Сканер.1;127.0.0.5")
                                << "is Holmcrest device then show it";
    // The mapped form is turned into plain IPv4 before it enters the device string.
    QTest::newRow("IPv4-mapped sender") << QByteArray("Holmcrest.Z9.1") << "::ffff:127.0.0.6" << 5 << pre << "no"
                                        << "net;Holmcrest.Z9.1;127.0.0.6" << "name is Holmcrest.Z9.1";
    // no address to reach it at: an all-zero address would be the local machine
    QTest::newRow("IPv6 sender") << QByteArray("Holmcrest.Z9.1") << "::1" << 5 << pre << "no" << ""
                                 << "reply from ::1 has no IPv4 address, skip";
    // a device string holds one name field: the address is always the sender's
    QTest::newRow("reply with ;") << QByteArray("Holmcrest.Z9;x.1") << "127.0.0.5" << 5 << pre << "no" << ""
                                  << "reply Holmcrest.Z9;x.1 from 127.0.0.5 holds ';', skip";
    QTest::newRow("reply naming an address") << QByteArray("Name;127.0.0.9;x.0A0B0C0D0E0F") << "127.0.0.2" << 5
                                             << pre << "yes" << ""
                                             << "reply Name;127.0.0.9;x.0A0B0C0D0E0F from 127.0.0.2 holds ';', skip";
}

void tst_searchdiscovery::replyRules()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, sender);
    QFETCH(int, port);
    QFETCH(QString, accepted);
    QFETCH(QString, showAll);
    QFETCH(QString, record);
    QFETCH(QString, logLine);

    pctest::LogCapture log;
    searchDevice search;
    search.strQueryReponsePre = accepted;
    search.strShowAllDevice = showAll;
    search.handleReply(datagram, QHostAddress(sender), quint16(port));
    // An empty record column stands for a refused reply, which must leave both lists empty.
    const QVector<QString> expected = record.isEmpty() ? QVector<QString>() : QVector<QString>{record};
    QCOMPARE(search.foundDevices, expected);
    QCOMPARE(search.netDevices, expected);
    // Several rules lead to the same record, so the log line is what tells them apart.
    QVERIFY2(log.contains(logLine), qPrintable(logLine));
}

// One row per sender: whatever a sender sends after its accepted reply is
// dropped unread, also when other devices' replies come between.
void tst_searchdiscovery::repeatedReplies()
{
    pctest::LogCapture log;
    searchDevice search;
    search.strQueryReponsePre = QStringLiteral("Z9");
    const QHostAddress a(QStringLiteral("127.0.0.5"));
    const QHostAddress b(QStringLiteral("127.0.0.6"));
    search.handleReply("Other.Q.1", a, 15999); // refused: a sends again
    // The first reply from a and the first from b are accepted; the other four are repeats.
    for (const QHostAddress& sender : {a, a, b, a, b, b})
        search.handleReply("Other.Z9.1", sender, 15999);
    // A new text from a known sender is dropped too: the sender's address decides, not the name.
    search.handleReply("Other.Z9.2", a, 15999);
    const QVector<QString> expected{"net;Other.Z9.1;127.0.0.5", "net;Other.Z9.1;127.0.0.6"};
    QCOMPARE(search.foundDevices, expected);
    QCOMPARE(search.netDevices, expected);
    // Seven replies with this name were fed in, but repeats are dropped before the name is logged,
    // which leaves one line per sender.
    QCOMPARE(log.count("name is Other.Z9"), 2);
}

// 3,000 copies of one device's reply, then another device's reply once the
// copies are read: both devices are found. (Waiting before reading, the
// copies filled the socket's buffer and the second reply was lost.)
void tst_searchdiscovery::floodFromOneSender()
{
    QVERIFY(m_inst->ship(requiredKeys + "[Devices]\ndeviceType=AUTOFIND\n"));
    FakeDiscoveryResponder a(responderA);
    QVERIFY(a.isListening());
    FakeDiscoveryResponder::Answer flood = answer(nameA);
    flood.repeat = 3000;
    FakeDiscoveryResponder::Answer other = answer(nameB, 0, responderB);
    other.afterDrain = true;
    a.setScript({flood, other});
    discovery::setTargetsForTest({"127.0.0.91"});

    searchDevice search;
    auto* watch = new QTimer(&search);
    // startSeacrh() does not return until a device is chosen, so the choice is made from a timer
    // that fires in the event loop running inside that call.
    connect(watch, &QTimer::timeout, &search, [&] {
        if (listDevice* chooser = shownChooser()) {
            // Stopped before the signal, so that a later tick cannot choose a second time.
            watch->stop();
            // value() gives an empty string if the second device was lost; the comparisons below
            // then fail instead of the index running past the end.
            emit chooser->sendSelectDevice(search.foundDevices.value(1), QStringLiteral("RUQ-B 127.0.0.92"));
        }
    });
    watch->start(10);
    QString info;
    QCOMPARE(search.startSeacrh(info), 0);
    const QVector<QString> found{"net;" + nameA + ";127.0.0.91", "net;" + nameB + ";127.0.0.92"};
    QCOMPARE(search.foundDevices, found);
    QCOMPARE(info, found.at(1));
    QCOMPARE(a.answered(), 3001);
}

// The search window ends about a second after the first reply, with the
// replies that came meanwhile, not after its 5 s.
void tst_searchdiscovery::endOfWindowAfterReplies()
{
    QVERIFY(m_inst->ship(requiredKeys + "[Devices]\ndeviceType=AUTOFIND\n"));
    FakeDiscoveryResponder a(responderA);
    QVERIFY(a.isListening());
    // The repeat from the first device must not add a row, and the second device answers after 300
    // ms, well inside the second that follows the first reply.
    a.setScript({answer(nameA), answer(nameA), answer(nameB, 300, responderB)});
    discovery::setTargetsForTest({"127.0.0.91"});

    pctest::LogCapture log;
    searchDevice search;
    QElapsedTimer clock;
    qint64 firstReplyAt = -1;
    qint64 decidedAt = -1;
    auto* watch = new QTimer(&search);
    // Both times are polled every 10 ms, so they can be late by about a tick. The timer cannot
    // fire before startSeacrh() runs an event loop, and by then the clock has been started.
    connect(watch, &QTimer::timeout, &search, [&] {
        if (firstReplyAt < 0 && a.answered() > 0)
            firstReplyAt = clock.elapsed();
        if (decidedAt < 0 && shownChooser())
            decidedAt = clock.elapsed();
        if (listDevice* chooser = shownChooser()) {
            watch->stop();
            emit chooser->sendSelectDevice(search.foundDevices.value(1), QStringLiteral("RUQ-B 127.0.0.92"));
        }
    });
    watch->start(10);
    clock.start();
    QString info;
    QCOMPARE(search.startSeacrh(info), 0);
    const QVector<QString> found{"net;" + nameA + ";127.0.0.91", "net;" + nameB + ";127.0.0.92"};
    QCOMPARE(search.foundDevices, found);
    QCOMPARE(info, found.at(1));
    QCOMPARE(a.receivedBytes(), QList<QByteArray>{"Q"});
    QVERIFY(firstReplyAt >= 0);
    // The lower bound sits below the one second expected, to leave room for timer and polling
    // delays. The upper bound of 4000 ms stays clear of the full 5 s window, so waiting that out
    // would fail.
    QVERIFY2(decidedAt - firstReplyAt >= 800, qPrintable(QString::number(decidedAt - firstReplyAt)));
    QVERIFY2(decidedAt < 4000, qPrintable(QString::number(decidedAt)));
    QCOMPARE(log.count("time out not find net device then check last device"), 1);
}

// A reply that arrives while the remembered devices are pinged starts no
// second decision, and the remembered device joins the list.
void tst_searchdiscovery::lateReplyDuringRememberedCheck()
{
    // No device type is configured, but one device is remembered by model and address, so its
    // address is pinged once the window has ended.
    QVERIFY(m_inst->ship(requiredKeys + "[Devices]\ndeviceType=\ndevice1=RUQ-R&127.0.0.9\n"));
    FakeDiscoveryResponder a(responderA);
    QVERIFY(a.isListening());
    // The window ends about 1 s after the first reply and the ping takes 3 s more, so a reply at
    // 2.2 s falls between the two.
    a.setScript({answer(nameA), answer(nameB, 2200)});
    discovery::setTargetsForTest({"127.0.0.91"});

    pctest::LogCapture log;
    searchDevice search;
    bool lateWhileChecking = false;
    auto* watch = new QTimer(&search);
    connect(watch, &QTimer::timeout, &search, [&] {
        // All three must hold in one tick: both replies sent, the remembered check still running,
        // and the window already decided. Without this proof the test could pass with the late
        // reply arriving at another time.
        if (a.answered() == 2 && !search.lastCheckFinished && search.lookup.decided())
            lateWhileChecking = true;
        if (listDevice* chooser = shownChooser()) {
            watch->stop();
            emit chooser->sendSelectDevice(search.foundDevices.value(0), QStringLiteral("RUQ-A 127.0.0.91"));
        }
    });
    watch->start(10);
    QString info;
    QCOMPARE(search.startSeacrh(info), 0);
    QVERIFY(lateWhileChecking);
    QVERIFY(search.udpSocket->hasPendingDatagrams()); // arrived, never read
    // The late reply's device is absent because its datagram stayed in the socket. The remembered
    // device follows the found one, its record built from the model and address in the settings.
    QCOMPARE(search.foundDevices,
             (QVector<QString>{"net;" + nameA + ";127.0.0.91", "net;Holmcrest.RUQ-R.xxx;127.0.0.9"}));
    QCOMPARE(log.count("time out not find net device then check last device"), 1);
    QCOMPARE(log.count("show choose device"), 1);
}

void tst_searchdiscovery::localIps()
{
    QCOMPARE(searchDevice::getLocalIps({"192.168.1.20", "10.0.0.1"}), (QStringList{"192.168.1.255", "10.0.0.255"}));
}

QTEST_MAIN(tst_searchdiscovery)
#include "tst_searchdiscovery.moc"
