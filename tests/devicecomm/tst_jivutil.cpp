// JivUtil helpers and the JivMfpComm arithmetic class.

#include "jivframe.h"
#include "jivtrace.h"
#include "jivutil.h"

#include <QtTest>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <climits>

namespace {

// Answers every HTTP request on 127.0.0.1 with one canned response.
class HttpStub : public QTcpServer
{
public:
    // The stub does not listen by itself: the test calls listen() and reads serverPort(). With
    // closeAfter false the socket stays open after the answer, so the client sees neither more
    // data nor an end.
    explicit HttpStub(const QByteArray& response, bool closeAfter = true)
        : m_response(response), m_closeAfter(closeAfter)
    {
        // One newConnection signal can stand for several waiting sockets, so the loop takes them
        // until nextPendingConnection() gives null.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                // The socket is the context object, so the connection ends with it. The sockets
                // are children of the server and go when it does.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_request += s->readAll();
                    // A request can arrive in pieces, so the bytes are gathered until the blank
                    // line that ends the headers. The answer goes out once per server, not per
                    // socket: a second connection would be read but get no reply.
                    if (!m_request.contains("\r\n\r\n") || m_answered)
                        return;
                    m_answered = true;
                    s->write(m_response);
                    // disconnectFromHost() lets the written bytes go out before it closes the
                    // socket, so the response is not cut short.
                    if (m_closeAfter)
                        s->disconnectFromHost();
                });
            }
        });
    }
    QByteArray request() const { return m_request; }

private:
    QByteArray m_response;
    bool m_closeAfter;
    bool m_answered = false;
    QByteArray m_request;
};

// Content-Length follows extraHeaders directly, so each extra header must bring its own "\r\n".
// The length is that of the body given here: "moved" gives 5.
QByteArray httpResponse(const QByteArray& status, const QByteArray& body, const QByteArray& extraHeaders = {})
{
    return "HTTP/1.1 " + status + "\r\n" + extraHeaders + "Content-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}

// A parse error is not reported. Text such as "{" leaves the document with its initial null root,
// and that is what the lookup under test then gets.
rapidjson::Document parse(const QByteArray& json)
{
    rapidjson::Document doc;
    doc.Parse(json.constData(), size_t(json.size()));
    return doc;
}

} // namespace

class TestJivUtil : public QObject
{
    Q_OBJECT

private slots:
    void byteReaders_data();
    void byteReaders();
    void typedLookups_data();
    void typedLookups();
    void parseJsonValue_data();
    void parseJsonValue();
    void parseHtml_data();
    void parseHtml();
    void textHelpers();
    void httpGet_data();
    void httpGet();
    void httpGetReturnsPartialBytesOnTimeout();
    void sleepKeepsEventsFlowing();
    void localAddressOnLoopbackOnly();
    void logInfoAppendsLine();
    void arithmeticWraps_data();
    void arithmeticWraps();
    void traceMasksPassword_data();
    void traceMasksPassword();
};

// The width column picks the reader. The rows ask for low byte first, and for every byte outside
// the array, before or after it, to count as 0 instead of failing the read.
void TestJivUtil::byteReaders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("index");
    QTest::addColumn<quint32>("expected");

    const QByteArray le = QByteArray::fromHex("78563412");
    QTest::newRow("u32 at 0") << le << 4 << 0 << quint32(0x12345678);
    // Bytes 2 and 3 are 34 and 12; the two past the end count as 0, which gives 0x00001234.
    QTest::newRow("u32 runs past the end") << le << 4 << 2 << quint32(0x1234);
    QTest::newRow("u32 at the size") << le << 4 << 4 << quint32(0);
    // The missing byte at -1 is the lowest one. 78, 56 and 34 follow it, so the result is
    // 0x34567800 and the last byte, 12, is not reached.
    QTest::newRow("u32 from -1") << le << 4 << -1 << quint32(0x34567800);
    // Adding the width to this index would overflow an int, so a bounds check written as index + 4
    // cannot be relied on here.
    QTest::newRow("u32 far out") << le << 4 << INT_MAX << quint32(0);
    QTest::newRow("u32 far below") << le << 4 << INT_MIN << quint32(0);
    QTest::newRow("u32 empty") << QByteArray() << 4 << 0 << quint32(0);
    QTest::newRow("u32 high bit") << QByteArray::fromHex("FFFFFFFF") << 4 << 0 << quint32(0xFFFFFFFF);
    QTest::newRow("u16 magic") << QByteArray::fromHex("AA55") << 2 << 0 << quint32(0x55AA);
    QTest::newRow("u16 unsigned") << QByteArray::fromHex("FFFF") << 2 << 0 << quint32(65535);
    // The low byte is 55 and the high byte is missing, so the value is 0x0055.
    QTest::newRow("u16 at the last byte") << QByteArray::fromHex("AA55") << 2 << 1 << quint32(0x55);
    QTest::newRow("u16 at the size") << QByteArray::fromHex("AA55") << 2 << 2 << quint32(0);
    QTest::newRow("u8") << QByteArray::fromHex("00F0") << 1 << 1 << quint32(0xF0);
    QTest::newRow("u8 out") << QByteArray::fromHex("00F0") << 1 << 2 << quint32(0);
}

void TestJivUtil::byteReaders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(int, index);
    QFETCH(quint32, expected);
    switch (width) {
    case 4:
        QCOMPARE(JivUtil::GetUint32(bytes, index), expected);
        break;
    case 2:
        QCOMPARE(JivUtil::GetUint16(bytes, index), quint16(expected));
        break;
    // The table uses widths 4, 2 and 1 only, so this branch stands for 1. A new width would need a
    // case of its own, or it would be read as a single byte.
    default:
        QCOMPARE(JivUtil::GetUint8(bytes, index), quint8(expected));
        break;
    }
}

// The type held by defaultValue picks the getter, so a row for a string needs QVariant(QString)
// even when the default is empty. Where a value is to be refused, the default differs from what a
// conversion would give.
void TestJivUtil::typedLookups_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("int") << QByteArray(R"({"ErrorCode":5})") << "ErrorCode" << QVariant(-1) << QVariant(5);
    QTest::newRow("negative int") << QByteArray(R"({"a":-5})") << "a" << QVariant(0) << QVariant(-5);
    // A number in quotes is not converted: the result is the default -1, not 0.
    QTest::newRow("int as string") << QByteArray(R"({"ErrorCode":"0"})") << "ErrorCode" << QVariant(-1)
                                   << QVariant(-1);
    QTest::newRow("int with fraction") << QByteArray(R"({"a":2.5})") << "a" << QVariant(7) << QVariant(7);
    // The value is 100, but RapidJSON reads a number with an exponent as a double, so it does not
    // count as an int.
    QTest::newRow("int with exponent") << QByteArray(R"({"a":1e2})") << "a" << QVariant(7) << QVariant(7);
    // 3000000000 is above INT_MAX (2147483647). Cut to 32 bits it would become -1294967296; the
    // default is expected instead.
    QTest::newRow("int above 32 bits") << QByteArray(R"({"a":3000000000})") << "a" << QVariant(7) << QVariant(7);
    QTest::newRow("int key is case-sensitive") << QByteArray(R"({"errorcode":5})") << "ErrorCode" << QVariant(-1)
                                               << QVariant(-1);
    // A member of the right name but the wrong type does not end the search. Stopping at the first
    // "a" would give the default 0 instead of 4.
    QTest::newRow("int wrong type, then right") << QByteArray(R"({"a":"x","a":4})") << "a" << QVariant(0)
                                                << QVariant(4);
    QTest::newRow("int nested is not root") << QByteArray(R"({"o":{"a":4}})") << "a" << QVariant(0) << QVariant(0);
    // The root has to be checked before members are looked up, because RapidJSON asserts when a
    // member is sought in a value that is not an object. This row and the next two cover an array,
    // a number and a null root.
    QTest::newRow("int over array root") << QByteArray(R"([{"a":4}])") << "a" << QVariant(9) << QVariant(9);
    QTest::newRow("int over number root") << QByteArray("4") << "a" << QVariant(9) << QVariant(9);
    QTest::newRow("int over unparsed text") << QByteArray("{") << "a" << QVariant(9) << QVariant(9);

    QTest::newRow("bool number, then true") << QByteArray(R"({"IsLock":1,"IsLock":true})") << "IsLock"
                                            << QVariant(false) << QVariant(true);
    QTest::newRow("bool false") << QByteArray(R"({"IsLock":false})") << "IsLock" << QVariant(true)
                                << QVariant(false);
    QTest::newRow("bool as string") << QByteArray(R"({"IsLock":"true"})") << "IsLock" << QVariant(false)
                                    << QVariant(false);

    QTest::newRow("string") << QByteArray(R"({"TaskId":"t-1"})") << "TaskId" << QVariant(QString("d"))
                            << QVariant(QString("t-1"));
    // The key is passed as a QString while the document holds UTF-8 bytes, so the match depends on
    // the key being encoded as UTF-8 too.
    QTest::newRow("string UTF-8 key and value") << QByteArray(R"({"名称":"扫描仪"})") << QString::fromUtf8("名称")
                                                << QVariant(QString()) << QVariant(QString::fromUtf8("扫描仪"));
    QTest::newRow("empty string gives the default") << QByteArray(R"({"TaskId":""})") << "TaskId"
                                                    << QVariant(QString("d")) << QVariant(QString("d"));
    // The first member that is a string settles the result, even when it is empty: "" turns into
    // the default "d" and the later "y" is not looked at. In the next row the first member is a
    // number, so it is passed over and "y" is found.
    QTest::newRow("first string wins, even empty") << QByteArray(R"({"TaskId":"","TaskId":"y"})") << "TaskId"
                                                   << QVariant(QString("d")) << QVariant(QString("d"));
    QTest::newRow("string number, then string") << QByteArray(R"({"TaskId":3,"TaskId":"y"})") << "TaskId"
                                                 << QVariant(QString("d")) << QVariant(QString("y"));
    QTest::newRow("string null") << QByteArray(R"({"TaskId":null})") << "TaskId" << QVariant(QString("d"))
                                 << QVariant(QString("d"));
}

void TestJivUtil::typedLookups()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    QFETCH(QVariant, defaultValue);
    QFETCH(QVariant, expected);
    const rapidjson::Document doc = parse(json);
    // An int or bool default selects its getter; everything else, here the string rows, goes to
    // the default branch.
    switch (int(defaultValue.type())) {
    case QVariant::Int:
        QCOMPARE(JivUtil::GetIntValue(doc, key, defaultValue.toInt()), expected.toInt());
        break;
    case QVariant::Bool:
        QCOMPARE(JivUtil::GetBoolValue(doc, key, defaultValue.toBool()), expected.toBool());
        break;
    default:
        QCOMPARE(JivUtil::GetStringValue(doc, key, defaultValue.toString()), expected.toString());
        break;
    }
}

// The result is text, and "" stands for many cases alike: null, object, array, missing member,
// empty path and text that does not parse. A caller cannot tell them apart by the result.
void TestJivUtil::parseJsonValue_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("int") << R"({"a":3})" << "a" << "3";
    QTest::newRow("fraction") << R"({"a":2.5})" << "a" << "2.5";
    QTest::newRow("negative") << R"({"a":-0.5})" << "a" << "-0.5";
    QTest::newRow("six digits") << R"({"a":123456})" << "a" << "123456";
    // Numbers come out with six significant digits, integers included: 1234567 is rounded to
    // 1.23457e+06, while 123456 above still fits whole.
    QTest::newRow("seven digits") << R"({"a":1234567})" << "a" << "1.23457e+06";
    QTest::newRow("false") << R"({"a":false})" << "a" << "false";
    QTest::newRow("true") << R"({"a":true})" << "a" << "true";
    QTest::newRow("null") << R"({"a":null})" << "a" << "";
    QTest::newRow("string") << R"({"FileName":"scan 1.jpg"})" << "FileName" << "scan 1.jpg";
    QTest::newRow("object") << R"({"a":{"b":1}})" << "a" << "";
    QTest::newRow("array") << R"({"a":[1]})" << "a" << "";
    QTest::newRow("missing") << R"({"a":1})" << "b" << "";
    // The path is followed from the root one part at a time, so the "b" beside "a" with the value
    // "y" must not be taken.
    QTest::newRow("nested") << R"({"a":{"b":"x"},"b":"y"})" << "a/b" << "x";
    QTest::newRow("nested through a string") << R"({"a":"s"})" << "a/b" << "";
    QTest::newRow("nested, first part missing") << R"({"b":1})" << "a/b" << "";
    // Empty parts between slashes are dropped, so "/a//b/" is walked as "a", then "b". A path with
    // no parts left, as in the next two rows, gives "".
    QTest::newRow("slashes ignored") << R"({"a":{"b":7}})" << "/a//b/" << "7";
    QTest::newRow("empty path") << R"({"a":1})" << "" << "";
    QTest::newRow("only slashes") << R"({"a":1})" << "//" << "";
    QTest::newRow("does not parse") << R"({"a":1)" << "a" << "";
    QTest::newRow("array root") << R"([{"a":1}])" << "a" << "";
    QTest::newRow("empty text") << "" << "a" << "";
}

void TestJivUtil::parseJsonValue()
{
    QFETCH(QString, json);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(JivUtil::ParseJsonValue(json, path), expected);
}

// The search finds the first mark, then the second one after it, and takes the text from there up
// to the end mark. If one of the three is missing the result is "". The drop column is a set of
// characters to remove, not a substring.
void TestJivUtil::parseHtml_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("drop");
    QTest::addColumn<QString>("expected");

    const QString page = QStringLiteral("<td>Model</td><td class=\"v\">\r\n  JV 7100 \r\n</td>");
    // The first "> after Model closes the class attribute's tag, so the extract starts at the line
    // break inside the second cell. With nothing to drop, blanks and line breaks stay.
    QTest::newRow("extract") << page << "Model" << "\">" << "</td>" << "" << "\r\n  JV 7100 \r\n";
    // The characters are removed everywhere in the extract, not just at its ends: the blank inside
    // "JV 7100" goes as well.
    QTest::newRow("drops blanks and line breaks") << page << "</td>" << "\">" << "</td>" << " \r\n" << "JV7100";
    QTest::newRow("no first mark") << page << "Serial" << ">" << "<" << "" << "";
    QTest::newRow("no end mark") << page << "Model" << "\">" << "</table>" << "" << "";
    QTest::newRow("no second mark") << page << "Model" << "<th>" << "</td>" << "" << "";
    QTest::newRow("case-sensitive") << page << "model" << ">" << "<" << "" << "";
    // The B at position 0 lies before the A and must be skipped. The B at position 6 counts,
    // leaving " 42 ", which becomes "42" once the blanks are dropped.
    QTest::newRow("second mark after the first") << "B x A-B 42 E" << "A" << "B" << "E" << " " << "42";
    QTest::newRow("empty extract") << "A:B|" << "A" << ":B" << "|" << "" << "";
}

void TestJivUtil::parseHtml()
{
    QFETCH(QString, text);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, end);
    QFETCH(QString, drop);
    QFETCH(QString, expected);
    // The copy shares its data with text until one of them is changed, so a helper that altered
    // the caller's string would show up in the second comparison.
    const QString before = text;
    QCOMPARE(JivUtil::ParseHtml(text, first, second, end, drop), expected);
    QCOMPARE(text, before);
}

void TestJivUtil::textHelpers()
{
    const QRegularExpression guidShape(QStringLiteral(
        "^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    const QString a = JivUtil::GetGuid();
    const QString b = JivUtil::GetGuid();
    // 32 hex digits, 4 hyphens and 2 braces make 38.
    QCOMPARE(a.size(), 38);
    QVERIFY2(guidShape.match(a).hasMatch(), qPrintable(a));
    QVERIFY(a != b);

    // Date and time depend on the clock, so their shape is checked and not their value.
    QVERIFY(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$").match(JivUtil::GetCurDate()).hasMatch());
    QVERIFY(QRegularExpression("^\\d{2}:\\d{2}:\\d{2}$").match(JivUtil::GetCurTime()).hasMatch());
    QCOMPARE(JivUtil::BoolToStr(true), QStringLiteral("true"));
    QCOMPARE(JivUtil::BoolToStr(false), QStringLiteral("false"));
}

// An empty debugMessage means that no message is expected. The error rows expect an empty result
// even though each response carries a body.
void TestJivUtil::httpGet_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("debugMessage");

    QTest::newRow("200, bare host") << httpResponse("200 OK", "<html>ok</html>") << "/info" << QByteArray("<html>ok</html>")
                                    << QString();
    // The Location header names another port. Following it would not end in the 302 that the debug
    // message has to contain.
    QTest::newRow("302 not followed") << httpResponse("302 Found", "moved", "Location: http://127.0.0.1:1/x\r\n")
                                      << "/" << QByteArray() << "HttpGet err.*302";
    QTest::newRow("300") << httpResponse("300 Multiple Choices", "pick") << "/" << QByteArray() << "HttpGet err.*300";
    QTest::newRow("404") << httpResponse("404 Not Found", "none") << "/x" << QByteArray() << "HttpGet err";
}

// The stub lives in the test's own thread, so it can answer only while HttpGet processes events
// during its wait. A call that blocked this thread without doing so would get no reply.
void TestJivUtil::httpGet()
{
    QFETCH(QByteArray, response);
    QFETCH(QString, path);
    QFETCH(QByteArray, expected);
    QFETCH(QString, debugMessage);

    HttpStub server(response);
    // No port is given, so the system picks a free one.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // The expectation has to be set before the call. QtTest also fails the row if the message does
    // not come, so this checks the logging as well as hiding the line.
    if (!debugMessage.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(debugMessage));
    // No scheme: the address is taken as http.
    const QByteArray got = JivUtil::HttpGet(QStringLiteral("127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    QCOMPARE(got, expected);
    QVERIFY(server.request().startsWith("GET " + path.toLatin1() + " HTTP/1.1\r\n"));
}

void TestJivUtil::httpGetReturnsPartialBytesOnTimeout()
{
    // Headers promise 100 bytes, 4 arrive, the server stays silent.
    QByteArray stalled = httpResponse("200 OK", QByteArray(100, 'x'));
    // Cutting 96 of the 100 body bytes leaves "xxxx", while the Content-Length already written
    // still says 100.
    stalled.chop(96);
    // The socket has to stay open: a close would end the request early, and the timeout would not
    // be reached.
    HttpStub server(stalled, false);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QElapsedTimer timer;
    timer.start();
    const QByteArray got = JivUtil::HttpGet(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
    QCOMPARE(got, QByteArray("xxxx"));
    QVERIFY(timer.elapsed() >= 2500); // a coarse timer may fire a little early
}

// The timer and the queued call are both delivered by this thread's event loop, so their flags
// turn true only if SleepMs processes events while it waits.
void TestJivUtil::sleepKeepsEventsFlowing()
{
    bool timerFired = false;
    bool queuedRan = false;
    QTimer::singleShot(10, this, [&] { timerFired = true; });
    QMetaObject::invokeMethod(this, [&] { queuedRan = true; }, Qt::QueuedConnection);
    QElapsedTimer timer;
    timer.start();
    JivUtil::SleepMs(60);
    QVERIFY(timer.elapsed() >= 59);
    QVERIFY(timerFired);
    QVERIFY(queuedRan);

    // Even a wait of 0 has to deliver events that are already queued before it returns.
    bool zeroRan = false;
    QMetaObject::invokeMethod(this, [&] { zeroRan = true; }, Qt::QueuedConnection);
    JivUtil::SleepMs(0);
    QVERIFY(zeroRan);
    JivUtil::SleepMs(-5); // returns like 0
}

// On a machine with another IPv4 address the result would depend on its network, so the test is
// skipped there. IPv6 addresses do not matter to the check.
void TestJivUtil::localAddressOnLoopbackOnly()
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            QSKIP("a non-loopback IPv4 address exists; run inside the loopback-only namespace (scripts/test)");
    }
    QCOMPARE(JivUtil::GetLocalAddress(), QStringLiteral("127.0.0.1"));
}

void TestJivUtil::logInfoAppendsLine()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/err.log");
    // The log is appended to and may hold lines of earlier runs. The new GUID makes this run's two
    // lines findable among them.
    const QString text = QStringLiteral("tst_jivutil %1").arg(JivUtil::GetGuid());
    JivUtil::LogInfo(text);
    JivUtil::LogInfo(text + QStringLiteral(" second"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray all = file.readAll();
    // The pattern wants both lines next to each other, each with its own time stamp. The text is
    // escaped because the GUID's braces would otherwise be read as a regex quantifier. The single
    // arg() call fills both %1 places.
    const QRegularExpression line(
        QStringLiteral("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}#%1\n\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}#%1 second\n")
            .arg(QRegularExpression::escape(text)));
    QVERIFY2(line.match(QString::fromLocal8Bit(all)).hasMatch(), all.right(200).constData());
}

// The expected values are the low 32 bits of the exact result, read as signed. Overflow of a plain
// int is undefined in C++, so the class cannot get them reliably from the bare int operators.
void TestJivUtil::arithmeticWraps_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("expected");

    QTest::newRow("sum") << "sum" << 2 << 3 << 5;
    QTest::newRow("sum wraps") << "sum" << INT_MAX << 1 << INT_MIN;
    QTest::newRow("sub") << "sub" << 2 << 3 << -1;
    QTest::newRow("sub wraps") << "sub" << INT_MIN << 1 << INT_MAX;
    QTest::newRow("multi") << "multi" << -3 << 4 << -12;
    // 65536 * 65536 is 2^32, whose low 32 bits are all 0. In the next row INT_MAX * 2 is
    // 4294967294, which reads as -2.
    QTest::newRow("multi wraps to 0") << "multi" << 65536 << 65536 << 0;
    QTest::newRow("multi wraps") << "multi" << INT_MAX << 2 << -2;
}

void TestJivUtil::arithmeticWraps()
{
    QFETCH(QString, op);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, expected);
    JivMfpComm calc;
    // An op other than "sum" or "sub" goes to Multi, so a misspelt row would be multiplied without
    // notice.
    const int got = op == QLatin1String("sum") ? calc.Sum(a, b) : op == QLatin1String("sub") ? calc.Sub(a, b)
                                                                                           : calc.Multi(a, b);
    QCOMPARE(got, expected);
}

// The trace helper masks the PDF password whatever shape its value has.
void TestJivUtil::traceMasksPassword_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("string") << R"({"PdfPassword":"abc","Resolution":300})"
                            << R"({"PdfPassword":"******","Resolution":300})";
    // The escaped quote, the comma and the brace belong to the value and must not end it early, or
    // the rest of the password would stay readable. The blanks around the colon are kept.
    QTest::newRow("escaped quote and blanks") << R"({"PdfPassword" : "a\"b,c}","x":1})"
                                              << R"({"PdfPassword" : "******","x":1})";
    QTest::newRow("number") << R"({"PdfPassword":1234,"x":1})" << R"({"PdfPassword":"******","x":1})";
    // Without a closing quote the mask runs to the end of the text and adds the quote itself, so a
    // cut-off trace shows no part of the value.
    QTest::newRow("string not closed") << R"({"PdfPassword":"abc)" << R"({"PdfPassword":"******")";
    QTest::newRow("twice") << R"({"PdfPassword":"a"},{"PdfPassword":"b"})"
                           << R"({"PdfPassword":"******"},{"PdfPassword":"******"})";
    QTest::newRow("none") << R"({"FileName":"a.jpg"})" << R"({"FileName":"a.jpg"})";
}

void TestJivUtil::traceMasksPassword()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(JivTrace::json(text), expected);
    // in a hex dump of a frame's header and JSON the header stays, the JSON is masked
    const QByteArray header = JivFrame::header(100, 0x8305, 0, quint16(text.toUtf8().size()));
    QCOMPARE(JivTrace::frameHex(header + text.toUtf8()), QString::fromLatin1((header + expected.toUtf8()).toHex()));
}

// This main creates a QCoreApplication without a GUI, which the event-driven tests and
// applicationDirPath() need.
QTEST_GUILESS_MAIN(TestJivUtil)
#include "tst_jivutil.moc"
