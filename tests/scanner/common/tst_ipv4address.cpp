// The one reading of IPv4 address texts: what is an address, its plain
// dotted form, and which addresses can be a device's.

#include "common/ipv4Address.h"

#include <QtTest>

class tst_ipv4address : public QObject
{
    Q_OBJECT

private slots:
    void dotted_data();
    void dotted();
};

void tst_ipv4address::dotted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain"); // empty: no address
    QTest::addColumn<bool>("device");

    QTest::newRow("plain") << "192.168.1.1" << "192.168.1.1" << true;
    QTest::newRow("edges") << "255.0.255.0" << "255.0.255.0" << true;
    // a leading zero is decimal: octal would make 010 the address 8
    QTest::newRow("leading zeros") << "127.000.000.010" << "127.0.0.10" << true;
    QTest::newRow("two-digit leading zero") << "01.2.3.09" << "1.2.3.9" << true;
    QTest::newRow("zeros of 0.0.0.0") << "000.0.00.0" << "0.0.0.0" << false;
    QTest::newRow("general broadcast") << "255.255.255.255" << "255.255.255.255" << false;
    QTest::newRow("256") << "256.1.1.1" << "" << false;
    // Refused for its length alone: read as a number, 0010 would be a valid 10.
    QTest::newRow("four digits") << "0010.1.1.1" << "" << false;
    QTest::newRow("three parts") << "1.2.3" << "" << false;
    QTest::newRow("short form") << "127.1" << "" << false;
    QTest::newRow("one number") << "2130706433" << "" << false;
    QTest::newRow("hex part") << "0x7f.0.0.1" << "" << false;
    QTest::newRow("empty part") << "1..3.4" << "" << false;
    QTest::newRow("trailing dot") << "1.2.3.4." << "" << false;
    QTest::newRow("blank before") << " 1.2.3.4" << "" << false;
    QTest::newRow("sign") << "+1.2.3.4" << "" << false;
    QTest::newRow("other digits") << QString::fromUtf8("١.2.3.4") << "" << false;
    QTest::newRow("host name") << "printer.lan" << "" << false;
    QTest::newRow("IPv6") << "::1" << "" << false;
    QTest::newRow("empty") << "" << "" << false;
}

void tst_ipv4address::dotted()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QFETCH(bool, device);
    QCOMPARE(ipv4Address::dotted(text), plain.isEmpty() ? QString() : plain);
    // QCOMPARE treats a null and an empty QString as equal, so the promise to return null for a
    // refused text needs a check of its own.
    QCOMPARE(ipv4Address::dotted(text).isNull(), plain.isEmpty());
    QCOMPARE(ipv4Address::isDeviceAddress(text), device);
}

// Only text is handled, so no application object is created.
QTEST_APPLESS_MAIN(tst_ipv4address)
#include "tst_ipv4address.moc"
