// Wake-on-LAN: the magic packet reaches a loopback socket through the target seam.
#include "pctestsupport.h"
#include "pcaccess.h"
#include "datagrams.h"
#include "protocol/protocolclient.h"

#include <QUdpSocket>
#include <QtTest>

using Access = protocolClientTestAccess;
using RunState = protocolRunState;

// Runs wakeOnLAN against a local UDP socket and compares the bytes that arrive and the lines that
// are logged. A test binds the receiver, puts its port and loopback targets into the client, makes
// the call and then reads what came before a marker. The marker lets a test prove that nothing was
// sent. The receiver must be bound before its port is read.
class tst_pcwol : public QObject
{
    Q_OBJECT

private:
    // Datagrams that arrived before a marker sent after the call, with their sender's address.
    static QList<QPair<QByteArray, QString>> receive(QUdpSocket& socket, bool* ok)
    {
        QList<QPair<QByteArray, QString>> out;
        // Callers check ok along with the list, because an empty list alone does not show that the
        // socket was read up to the marker.
        for (const QNetworkDatagram& d : testutil::datagramsBeforeMarker(socket, 5000, ok))
            out.append({d.data(), d.senderAddress().toString()});
        return out;
    }

    // Builds the magic packet: six FF bytes, then the address 16 times. With a six-byte mac that
    // makes 6 + 16 * 6 = 102 bytes.
    static QByteArray expectedPacket(const QByteArray& mac)
    {
        QByteArray packet(6, char(0xFF));
        for (int i = 0; i < 16; ++i)
            packet.append(mac);
        return packet;
    }

private slots:
    void sendsMagicPacket_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("upper") << QStringLiteral("00:1A:2B:3C:4D:5E") << QByteArray::fromHex("001A2B3C4D5E");
        QTest::newRow("lower") << QStringLiteral("0a:bc:de:f0:12:34") << QByteArray::fromHex("0abcdef01234");
        // The packet is then 102 equal bytes, so a missing or extra copy shows only in the length.
        QTest::newRow("all ff") << QStringLiteral("FF:FF:FF:FF:FF:FF") << QByteArray::fromHex("ffffffffffff");
    }
    void sendsMagicPacket()
    {
        QFETCH(QString, mac);
        QFETCH(QByteArray, bytes);
        QUdpSocket receiver;
        // Port 0 lets the system pick a free port, so parallel runs do not collide.
        QVERIFY(receiver.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));

        protocolClient client(nullptr);
        Access(client).wolBroadcasts = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
        Access(client).wolPort = receiver.localPort();
        client.wakeOnLAN(mac);

        bool ok = false;
        const auto got = receive(receiver, &ok);
        QVERIFY(ok);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().first.size(), 102);
        QCOMPARE(got.first().first, expectedPacket(bytes));
    }

    void oneDatagramPerTargetInOrder()
    {
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
        protocolClient client(nullptr);
        Access(client).wolBroadcasts = [] { return QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")}; };
        Access(client).wolPort = receiver.localPort();
        pctest::LogCapture log;
        client.wakeOnLAN(QStringLiteral("00:1A:2B:3C:4D:5E"));

        bool ok = false;
        const auto got = receive(receiver, &ok);
        QVERIFY(ok);
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.at(0).first, expectedPacket(QByteArray::fromHex("001A2B3C4D5E")));
        QCOMPARE(got.at(1).first, got.at(0).first);
        QVERIFY(log.contains(QStringLiteral("bcast is 127.0.0.1")));
        QVERIFY(log.contains(QStringLiteral("bcast is 127.0.0.2")));
        // The number logged is the byte count of one packet, and the line appears once for each of
        // the two targets.
        QCOMPARE(log.count(QStringLiteral("send magic pack ret is 102")), 2);
        QVERIFY(log.contains(QStringLiteral("finish send magic pack")));
    }

    // The first two rows have the wrong length and must log "invalid". The other three have the
    // full 17 characters and are refused without that word.
    void refusedTexts_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<bool>("loggedInvalid");
        QTest::newRow("14 characters") << QStringLiteral("00:1A:2B:3C:4D") << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("hyphens") << QStringLiteral("00-1A-2B-3C-4D-5E") << false;
        QTest::newRow("not hexadecimal") << QStringLiteral("00:1G:2B:3C:4D:5E") << false;
        // Number parsing such as QString::toInt accepts a leading sign and would read "+A" as 10,
        // so a pair needs a check of its own characters.
        QTest::newRow("sign in a pair") << QStringLiteral("00:+A:2B:3C:4D:5E") << false;
    }
    void refusedTexts()
    {
        QFETCH(QString, mac);
        QFETCH(bool, loggedInvalid);
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        protocolClient client(nullptr);
        Access(client).wolBroadcasts = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
        Access(client).wolPort = receiver.localPort();
        pctest::LogCapture log;
        client.wakeOnLAN(mac);

        bool ok = false;
        QVERIFY(receive(receiver, &ok).isEmpty());
        QVERIFY(ok);
        QCOMPARE(log.contains(QStringLiteral("invalid")), loggedInvalid);
        // The closing line must be missing after a refusal, which sets it apart from a valid call
        // that has no targets.
        QVERIFY(!log.contains(QStringLiteral("finish send magic pack")));
    }

    // With a valid address but no targets, no send is logged, yet the call still reaches its
    // closing line. No port is set because nothing is sent.
    void noBroadcastAddressSendsNothing()
    {
        protocolClient client(nullptr);
        Access(client).wolBroadcasts = [] { return QStringList(); };
        pctest::LogCapture log;
        client.wakeOnLAN(QStringLiteral("00:1A:2B:3C:4D:5E"));
        QVERIFY(!log.contains(QStringLiteral("send magic pack ret")));
        QVERIFY(log.contains(QStringLiteral("finish send magic pack")));
    }
};

QTEST_GUILESS_MAIN(tst_pcwol)
#include "tst_pcwol.moc"
