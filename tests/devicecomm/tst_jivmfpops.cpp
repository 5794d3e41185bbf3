// Configuration and state queries, scan cancel, copy control and print
// against the fake device.

#include "fakedevice.h"
#include "jivcommlog.h"
#include "jivmfpclinet.h"
#include "jivmfperrortext.h"
#include "testutil.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sstream>
#include <spdlog/sinks/ostream_sink.h>

namespace {

using Script = FakeDevice::Script;

// Everything the library logs and every debug line, to check what leaks.
std::ostringstream libraryLog;
// Filled by captureMessages alongside Qt's normal output. It keeps growing across tests, so a test
// that searches it clears it first.
QStringList debugLines;
// Handler that was active before initTestCase installed captureMessages. It is needed to pass
// messages on and to restore the old state at the end.
QtMessageHandler previousHandler = nullptr;

// Records the message and then hands it on, so warnings and debug output still reach the handler
// that was installed before.
void captureMessages(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    debugLines.append(msg);
    if (previousHandler)
        previousHandler(type, ctx, msg);
}

// Builds a reply body such as {"ErrorCode":0,"State":"SCANNING"}. The word is pasted in without
// escaping, so pass plain words without quotes or backslashes.
QByteArray stateJson(const char* state) { return QByteArray("{\"ErrorCode\":0,\"State\":\"") + state + "\"}"; }

// Joins the frames in list order into a single send step. The client may then find several frames
// in one read and has to split them by itself, which is the case the stale reply tests want.
Script sendAll(const QList<QByteArray>& frames)
{
    QByteArray bytes;
    for (const QByteArray& f : frames)
        bytes += f;
    return Script{FakeDevice::send(bytes)}; // one write
}

} // namespace

// Lets a Script be a test data column, which addColumn and QFETCH need. It has to stand at global
// scope and before the first use as a column type.
Q_DECLARE_METATYPE(FakeDevice::Script)

class TstJivMfpOps : public QObject
{
    Q_OBJECT

private:
    // Declared before m_client, so the client is destroyed first even without cleanup().
    std::unique_ptr<FakeDevice> m_dev;
    // Owns the client that connectClient() creates; the pointer handed to the tests is borrowed.
    std::unique_ptr<JivMfpClinet> m_client;

    // Replaces any earlier client and connects it to the current device. Returns null if the
    // connection fails, and callers must check that themselves, because a QVERIFY in here could
    // only leave this helper. Tests that wait out a silent device pass a short time-out such as
    // 300.
    JivMfpClinet* connectClient(int timeOutMs = 3000)
    {
        m_client.reset(testutil::clientFor(*m_dev));
        m_client->setTimeOutMs(timeOutMs, 0, 0);
        // The second argument caps the number of state polls: printOutcomes sets it to 4 and
        // counts 4 polls. Tests that depend on the cap set their own value after connecting.
        m_client->setPrintPolling(10, 600);
        return m_client->ConnectDevice() ? m_client.get() : nullptr;
    }

    // Picks the received frames of one request type, in order of arrival. Useful where a call
    // sends more than one type, as PrintFile does with 0x0200 and 0x0201.
    QList<FakeDevice::Frame> requestsOf(quint16 type) const
    {
        QList<FakeDevice::Frame> out;
        for (const FakeDevice::Frame& f : m_dev->received())
            if (f.type == type)
                out.append(f);
        return out;
    }

private slots:
    void initTestCase()
    {
        // Registered before the first client, so the library uses it as its file logger.
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(libraryLog);
        // The sink writes into libraryLog, which has static storage and so outlives the test
        // object. secretsStayOutOfLogs reads it back.
        jivcomm::registerLogger(std::make_shared<spdlog::logger>("file_logger_comm", sink));
        previousHandler = qInstallMessageHandler(captureMessages);
    }

    // Puts the old handler back before the program winds down, so late messages no longer go
    // through captureMessages.
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    // Runs before every data row, not just every test function, so counts of received frames start
    // from zero in each row. If the device does not start, Qt Test skips the test body.
    void init()
    {
        m_dev.reset(new FakeDevice());
        QVERIFY(m_dev->start());
    }

    // The client goes first, while the device it is connected to still exists.
    void cleanup()
    {
        m_client.reset();
        m_dev.reset();
    }

    // Checks a plain configuration query from both ends: the fields read from the reply and the
    // exact bytes that were sent.
    void configRequestOnTheWire()
    {
        m_dev->setReply(0x0004, FakeDevice::reply(0x0004, R"({"ErrorCode":0,"DeviceName":"MFP-1","TraySelect":2,
                                                              "SeialNumber":"SN9","ServerVersion":"1.2"})"));
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        std::unique_ptr<JivMfpGetConfigResult> r(c->GetDeviceConfig("GetConfig", "host@kyv_V6.1.61"));
        QVERIFY(r);
        QCOMPARE(r->DeviceName, QString("MFP-1"));
        // The reply key and the field share this spelling, so a change to one without the other
        // would leave the field empty.
        QCOMPARE(r->SeialNumber, QString("SN9"));
        QCOMPARE(r->ServerVersion, QString("1.2"));
        QCOMPARE(r->TraySelect, 2);
        const QByteArray wire = FakeDevice::frame(0x0004, R"({"Keywords":"GetConfig","ClientVersion":"host@kyv_V6.1.61"})");
        // Compares the whole byte stream, so it also shows that connecting sends nothing of its
        // own and that Keywords is written before ClientVersion.
        QCOMPARE(m_dev->rawReceived(), wire);
    }

    void staleRepliesSkipped_data()
    {
        QTest::addColumn<bool>("state");
        QTest::addColumn<int>("staleCount");
        QTest::newRow("config, one stale") << false << 1;
        QTest::newRow("config, two stale") << false << 2;
        QTest::newRow("state, one stale") << true << 1;
        QTest::newRow("state, two stale") << true << 2;
    }

    // Replies of other types that arrive ahead of the right one must be dropped until the matching
    // type turns up, however many there are in the row.
    void staleRepliesSkipped()
    {
        QFETCH(bool, state);
        QFETCH(int, staleCount);
        const quint16 type = state ? 0x0006 : 0x0004;
        QList<QByteArray> frames = {FakeDevice::replyFrame(0x0301, stateJson("SCANNING")),
                                    FakeDevice::replyFrame(0x0300, R"({"ErrorCode":0,"TaskId":"old"})")};
        // Keeps the first staleCount frames: 1 leaves just the 0x0301 frame, 2 keeps the 0x0300
        // frame as well. The real answer is appended after them.
        frames = frames.mid(0, staleCount);
        frames.append(FakeDevice::replyFrame(
            type, state ? R"({"ErrorCode":0,"DeviceState":"idle","IsLock":true})" : R"({"DeviceName":"MFP-2"})"));
        m_dev->setReply(type, sendAll(frames));
        JivMfpClinet* c = connectClient();
        QVERIFY(c);

        if (state) {
            std::unique_ptr<JivMfpGetDeviceStateResult> r(c->GetDeviceState("all", false));
            QVERIFY(r);
            QCOMPARE(r->DeviceState, QString("idle"));
            QCOMPARE(r->IsLock, true);
            QCOMPARE(m_dev->received().first().json, QString("{\"Keywords\":\"all\",\"CheckMachineState\":false}"));
        } else {
            std::unique_ptr<JivMfpGetConfigResult> r(c->GetDeviceConfig("", "v"));
            QVERIFY(r);
            QCOMPARE(r->DeviceName, QString("MFP-2"));
            // The reply has no TraySelect, so this is the default that a parsed object gets, not a
            // value from the device.
            QCOMPARE(r->TraySelect, 1);
            // Empty keywords are sent as an empty string; the key is not left out.
            QCOMPARE(m_dev->received().first().json, QString("{\"Keywords\":\"\",\"ClientVersion\":\"v\"}"));
        }
        QCOMPARE(m_dev->received().size(), 1); // the request is never sent again
    }

    void queryNull_data()
    {
        QTest::addColumn<bool>("state");
        QTest::addColumn<int>("behaviour"); // 0 silent, 1 only a stale reply, 2 connection closed
        for (bool state : {false, true}) {
            const char* name = state ? "state" : "config";
            QTest::addRow("%s, silent", name) << state << 0;
            QTest::addRow("%s, only stale", name) << state << 1;
            QTest::addRow("%s, closed", name) << state << 2;
        }
    }

    // Covers the cases in which no matching reply arrives. They all give a null result and a
    // single request, so a caller can tell "no answer" from an answer that reports an error.
    void queryNull()
    {
        QFETCH(bool, state);
        QFETCH(int, behaviour);
        const quint16 type = state ? 0x0006 : 0x0004;
        // Two frames of the wrong type and then silence: skipping them must still end in a
        // time-out, not in taking the last one as the answer. Behaviour 0 sets no reply at all.
        if (behaviour == 1)
            m_dev->setReply(type, sendAll({FakeDevice::replyFrame(0x0301, stateJson("SCANNING")),
                                           FakeDevice::replyFrame(0x0301, stateJson("SCANNED"))}));
        else if (behaviour == 2)
            m_dev->setReply(type, {FakeDevice::close()});
        // The silent and stale rows end by running into the time-out, so it is kept short.
        JivMfpClinet* c = connectClient(300);
        QVERIFY(c);
        // Holds either result type through the base class, which therefore needs a virtual
        // destructor.
        std::unique_ptr<JivMfpBaseResult> r;
        if (state)
            r.reset(c->GetDeviceState("all", true));
        else
            r.reset(c->GetDeviceConfig("GetConfig", "v"));
        QVERIFY(!r);
        QCOMPARE(m_dev->received().size(), 1);
    }

    // The expected PlatenSource tells two cases apart: "unknown" is the default filled in once an
    // object has been parsed, while an empty text means nothing was parsed.
    void queryReplyContents_data()
    {
        QTest::addColumn<QByteArray>("replyJson");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<QString>("platenSource");
        QTest::newRow("device busy") << QByteArray(R"({"ErrorCode":3,"Description":"busy"})") << 3 << "unknown";
        QTest::newRow("not json") << QByteArray("device busy") << 0 << "";
        QTest::newRow("empty") << QByteArray() << 0 << "";
        // Values of the wrong type count as missing: the text "3" gives error code 0, the number 7
        // gives the default "unknown", and "yes" leaves IsLock false.
        QTest::newRow("wrong types") << QByteArray(R"({"ErrorCode":"3","PlatenSource":7,"IsLock":"yes"})") << 0
                                     << "unknown";
    }

    // A frame of the right type is an answer whatever its body holds, so even an empty or
    // unreadable body gives a record and not null.
    void queryReplyContents()
    {
        QFETCH(QByteArray, replyJson);
        QFETCH(int, errorCode);
        QFETCH(QString, platenSource);
        m_dev->setReply(0x0006, FakeDevice::reply(0x0006, replyJson));
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        std::unique_ptr<JivMfpGetDeviceStateResult> r(c->GetDeviceState("all", true));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, errorCode);
        QCOMPARE(r->PlatenSource, platenSource);
        QCOMPARE(r->IsLock, false);
        QCOMPARE(m_dev->received().size(), 1); // an error reply is not retried
    }

    // Rows with answered set to false carry placeholder values in the last three columns, which
    // the test then does not compare.
    void cancelScan_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("details");
        // The code comes as the text "12" and is still read as 12. The state record is stricter:
        // queryReplyContents reads the text "3" as 0.
        QTest::newRow("cancel answer") << FakeDevice::reply(0x0304, R"({"ErrorCode":"12","Description":"no task",
                                                                          "ErrorDetails":"T7 gone"})")
                                       << true << 12 << "no task" << "T7 gone";
        // a reply to another request is no answer to the cancel: passed over
        const QByteArray late = FakeDevice::replyFrame(0x0301, R"({"ErrorCode":0,"State":"SCANNING"})");
        QTest::newRow("late state answer, then the cancel's")
            << Script{FakeDevice::send(late + FakeDevice::replyFrame(0x0304, R"({"ErrorCode":0,"Description":"gone"})"))}
            << true << 0 << "gone" << "";
        QTest::newRow("late state answer alone") << Script{FakeDevice::send(late)} << false << 0 << "" << "";
        QTest::newRow("no answer") << Script() << false << 0 << "" << "";
    }

    // Checks the result, the cancel flag and the exact request for a scan cancel. An empty script
    // means that no reply is set, so the device stays silent.
    void cancelScan()
    {
        QFETCH(Script, script);
        QFETCH(bool, answered);
        QFETCH(int, errorCode);
        QFETCH(QString, description);
        QFETCH(QString, details);
        if (!script.isEmpty())
            m_dev->setReply(0x0304, script);
        JivMfpClinet* c = connectClient(300);
        QVERIFY(c);
        // Set beforehand so that the clearing can be seen. The check after the call holds for the
        // unanswered rows too.
        c->setCacelScanFlag(true);
        std::unique_ptr<JivMfpBaseResult> r(c->CancelScan("T7"));
        QVERIFY(!c->getCacelScanFlag());
        QCOMPARE(bool(r), answered);
        if (r) {
            QCOMPARE(r->ErrorCode, errorCode);
            QCOMPARE(r->Description, description);
            QCOMPARE(r->ErrorDetails, details);
        }
        // The request carries an empty FileName beside the task id, and nothing else was sent.
        QCOMPARE(m_dev->rawReceived(), FakeDevice::frame(0x0304, "{\"TaskId\":\"T7\",\"FileName\":\"\"}"));
    }

    void copyTaskRequests_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<quint16>("type");
        QTest::newRow("end scan copy") << 0 << quint16(0x0102);
        QTest::newRow("continue copy") << 1 << quint16(0x0103);
        QTest::newRow("cancel copy") << 2 << quint16(0x0104);
    }

    // The three copy control calls share one request body and one way of reading the reply, and
    // differ in the request type. The lambda picks the call by the row's index and passes
    // ownership of the result to the caller.
    void copyTaskRequests()
    {
        QFETCH(int, which);
        QFETCH(quint16, type);
        auto call = [which](JivMfpClinet* c, const QString& id) -> JivMfpBaseResult* {
            if (which == 0)
                return c->EndScanCopy(id);
            if (which == 1)
                return c->ContinueCopy(id);
            return c->CancelCopy(id);
        };
        // a reply of another type fills the record all the same
        m_dev->queueReply(type, FakeDevice::reply(0x0301, R"({"ErrorCode":"14","Description":"bad",
                                                              "ErrorDetails":"copy task C1 unknown"})"));
        JivMfpClinet* c = connectClient(300);
        QVERIFY(c);
        // The queued 0x0301 reply carries error 14, so it is taken as the answer. One with error
        // code 0 would be passed over, as copyAndPrintPassOverStrays shows.
        std::unique_ptr<JivMfpBaseResult> r(call(c, "C1"));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 14);
        QCOMPARE(r->Description, QString("bad"));
        QCOMPARE(r->ErrorDetails, QString("copy task C1 unknown"));
        QCOMPARE(m_dev->rawReceived(), FakeDevice::frame(type, "{\"TaskId\":\"C1\",\"FileName\":\"\"}"));

        // no reply: null
        r.reset(call(c, "C2"));
        // queueReply serves a single request, so the second call finds the device silent and has
        // to wait out the 300 time-out.
        QVERIFY(!r);
        QCOMPARE(m_dev->received().size(), 2);
    }

    // Copy and print requests pass over strays (a late reply to another
    // request that carries no error) and take their own answer.
    void copyAndPrintPassOverStrays_data()
    {
        // The type column names the request whose answer gets the stray in front. PrintFile
        // appears twice because both its start request and its state poll must cope.
        QTest::addColumn<QString>("call");
        QTest::addColumn<quint16>("type");
        QTest::newRow("start copy") << "start copy" << quint16(0x0100);
        QTest::newRow("end scan copy") << "end scan copy" << quint16(0x0102);
        QTest::newRow("continue copy") << "continue copy" << quint16(0x0103);
        QTest::newRow("cancel copy") << "cancel copy" << quint16(0x0104);
        QTest::newRow("print start") << "print" << quint16(0x0200);
        QTest::newRow("print state") << "print" << quint16(0x0201);
    }

    void copyAndPrintPassOverStrays()
    {
        QFETCH(QString, call);
        QFETCH(quint16, type);
        // a late scan state reply: taken for the answer, it would fail a print state query
        const QByteArray stray = FakeDevice::replyFrame(0x0301, R"({"ErrorCode":0,"State":"ERROR","TaskId":"S1"})");
        // Puts the stray in front of the answer for the tested type and leaves the others plain.
        // For 0x0201 the print start gets its normal answer and the poll gets the stray followed
        // by FINISHED. It takes the bytes of the reply's first step, so the reply must be a single
        // send.
        const auto answeredAfterStray = [&](quint16 t, const QByteArray& js) {
            const Script answer = FakeDevice::reply(t, js);
            return t == type ? Script{FakeDevice::send(stray + answer.first().bytes)} : answer;
        };
        m_dev->setReply(0x0100, answeredAfterStray(0x0100, R"({"ErrorCode":0,"TaskType":2,"TaskId":"C9"})"));
        for (quint16 t : {quint16(0x0102), quint16(0x0103), quint16(0x0104)})
            m_dev->setReply(t, answeredAfterStray(t, R"({"ErrorCode":0,"Description":"done"})"));
        m_dev->setReply(0x0200, answeredAfterStray(0x0200, R"({"ErrorCode":0,"TaskId":"P1"})"));
        m_dev->setReply(0x0201, answeredAfterStray(0x0201, stateJson("FINISHED")));
        JivMfpClinet* c = connectClient(1000);
        QVERIFY(c);
        if (call == "start copy") {
            JivMfpCopyStartParam param;
            std::unique_ptr<JivMfpCopyStartResult> r(c->StartCopy(&param));
            QVERIFY(r);
            QCOMPARE(r->TaskId, QString("C9"));
            QCOMPARE(r->TaskType, 2);
        } else if (call == "print") {
            c->setPrintPolling(10, 3);
            JivMfpPrintStartParam param;
            std::unique_ptr<JivMfpPrintStartResult> r(c->PrintFile(&param, QString()));
            QVERIFY(r);
            QCOMPARE(r->ErrorCode, 0);
            QCOMPARE(r->TaskId, QString("P1"));
        } else {
            std::unique_ptr<JivMfpBaseResult> r(call == "end scan copy"    ? c->EndScanCopy("C1")
                                                : call == "continue copy" ? c->ContinueCopy("C1")
                                                                           : c->CancelCopy("C1"));
            QVERIFY(r);
            QCOMPARE(r->ErrorCode, 0);
            QCOMPARE(r->Description, QString("done"));
        }
        // One request of the tested type means that the stray caused neither a repeat nor, for the
        // print state, a second poll.
        QCOMPARE(requestsOf(type).size(), 1);
    }

    void startCopy_data()
    {
        QTest::addColumn<QByteArray>("replyJson");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<int>("taskType");
        QTest::addColumn<QString>("taskId");
        QTest::newRow("accepted") << QByteArray(R"({"ErrorCode":0,"TaskType":2,"TaskId":"C5"})") << 0 << 2 << "C5";
        // Here the code as text is ignored and reads as 0, unlike in the copy control replies, but
        // the task id beside it is still taken.
        QTest::newRow("code as text") << QByteArray(R"({"ErrorCode":"3","TaskId":"C6"})") << 0 << 0 << "C6";
        QTest::newRow("refused") << QByteArray(R"({"ErrorCode":3})") << 3 << 0 << "";
        QTest::newRow("not json") << QByteArray("<html>") << 0 << 0 << "";
    }

    void startCopy()
    {
        QFETCH(QByteArray, replyJson);
        QFETCH(int, errorCode);
        QFETCH(int, taskType);
        QFETCH(QString, taskId);
        m_dev->queueReply(0x0100, FakeDevice::reply(0x0100, replyJson));
        JivMfpClinet* c = connectClient(300);
        QVERIFY(c);
        JivMfpCopyStartParam param;
        param.Copies = 2;
        param.ColorMode = "color";
        // Text outside ASCII makes the comparison with toUtf8() below check the encoding and the
        // frame length, which must count bytes and not characters.
        param.Stamp6Text = QString::fromUtf8("机密");
        std::unique_ptr<JivMfpCopyStartResult> r(c->StartCopy(&param));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, errorCode);
        QCOMPARE(r->TaskType, taskType);
        QCOMPARE(r->TaskId, taskId);
        QCOMPARE(m_dev->rawReceived(), FakeDevice::frame(0x0100, param.toJson().toUtf8()));

        r.reset(c->StartCopy(&param)); // no reply this time
        QVERIFY(!r);
        // A null parameter gives null without a request: the count of 2 below comes from the two
        // calls before it.
        QVERIFY(!c->StartCopy(nullptr));
        QCOMPARE(m_dev->received().size(), 2);
    }

    // Follows a print job through: the start request carries the parameters and the document, then
    // the state is polled until the device reports the end.
    void printPolledToFinished()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("doc.pdf");
        const QByteArray doc = testutil::pattern(3000);
        {
            // The inner block closes the file, which flushes it, before PrintFile reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(doc), qint64(doc.size()));
        }
        m_dev->setReply(0x0200, FakeDevice::reply(0x0200, R"({"ErrorCode":0,"TaskId":"P1"})"));
        // Queued replies are used up before the standing one, so the polls see PRINTING, finished
        // and FINISHED, in that order.
        m_dev->queueReply(0x0201, FakeDevice::reply(0x0201, stateJson("PRINTING")));
        m_dev->queueReply(0x0201, FakeDevice::reply(0x0201, stateJson("finished"))); // case matters
        m_dev->setReply(0x0201, FakeDevice::reply(0x0201, stateJson("FINISHED")));
        JivMfpClinet* c = connectClient();
        QVERIFY(c);

        JivMfpPrintStartParam param;
        param.Copies = 1;
        param.FileName = "doc.pdf";
        param.FileFormate = "pdf";
        std::unique_ptr<JivMfpPrintStartResult> r(c->PrintFile(&param, path));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        QCOMPARE(r->TaskId, QString("P1"));

        const QList<FakeDevice::Frame> starts = requestsOf(0x0200);
        QCOMPARE(starts.size(), 1);
        QCOMPARE(starts.first().json, param.toJson());
        QCOMPARE(starts.first().body, doc);
        const QList<FakeDevice::Frame> polls = requestsOf(0x0201);
        // Three polls: neither PRINTING nor the lower-case word ends the job.
        QCOMPARE(polls.size(), 3);
        for (const FakeDevice::Frame& f : polls)
            QCOMPARE(f.json, QString("{\"TaskId\":\"P1\",\"FileName\":\"\"}"));
    }

    void printOutcomes_data()
    {
        QTest::addColumn<QByteArray>("startReply"); // empty: the device stays silent
        QTest::addColumn<QByteArray>("stateReply"); // empty: the device stays silent
        QTest::addColumn<int>("maxPolls");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<int>("polls");
        const QByteArray accepted = R"({"ErrorCode":0,"TaskId":"P2"})";
        // A cancelled job ends the polling like a finished one and reports error code 0.
        QTest::newRow("canceled on first poll") << accepted << stateJson("CANCELED") << 600 << 0 << 1;
        QTest::newRow("start refused") << QByteArray(R"({"ErrorCode":3,"Description":"busy"})") << QByteArray() << 600
                                       << 3 << 0;
        QTest::newRow("no start reply") << QByteArray() << QByteArray() << 600 << 8 << 0;
        // The start reply cannot be read, so there is no task id to poll for. The call ends with
        // 269 and sends no state request, although FINISHED is ready.
        QTest::newRow("start reply not json") << QByteArray("busy") << stateJson("FINISHED") << 600 << 269 << 0;
        // One unanswered poll ends the job with 8; the remaining polls are not used.
        QTest::newRow("no state reply") << accepted << QByteArray() << 600 << 8 << 1;
        // The reply has no ErrorCode, so the 267 comes from the state word.
        QTest::newRow("state ERROR") << accepted << QByteArray(R"({"State":"ERROR","Description":"jam"})") << 600
                                     << 267 << 1;
        QTest::newRow("never finishes") << accepted << stateJson("PRINTING") << 4 << 269 << 4;
        // An unreadable state counts as not finished yet: polling goes on up to the limit of 3 and
        // then gives 269.
        QTest::newRow("unreadable states") << accepted << QByteArray("???") << 3 << 269 << 3;
    }

    void printOutcomes()
    {
        QFETCH(QByteArray, startReply);
        QFETCH(QByteArray, stateReply);
        QFETCH(int, maxPolls);
        QFETCH(int, errorCode);
        QFETCH(int, polls);
        if (!startReply.isEmpty())
            m_dev->setReply(0x0200, FakeDevice::reply(0x0200, startReply));
        if (!stateReply.isEmpty())
            m_dev->setReply(0x0201, FakeDevice::reply(0x0201, stateReply));
        JivMfpClinet* c = connectClient(300);
        QVERIFY(c);
        c->setPrintPolling(10, maxPolls);
        JivMfpPrintStartParam param;
        std::unique_ptr<JivMfpPrintStartResult> r(c->PrintFile(&param, QString()));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, errorCode);
        // For these two codes the description must be the library's own text for the code.
        if (errorCode == 8 || errorCode == 269)
            QCOMPARE(r->Description, JivMfpErrorText(errorCode));
        QCOMPARE(requestsOf(0x0200).size(), 1);
        QCOMPARE(requestsOf(0x0201).size(), polls);
    }

    void printMissingDocument()
    {
        JivMfpClinet* c = connectClient(300);
        QVERIFY(c);
        JivMfpPrintStartParam param;
        QTemporaryDir dir;
        // The directory exists but is empty, so the path is valid and the file is missing.
        std::unique_ptr<JivMfpPrintStartResult> r(c->PrintFile(&param, dir.filePath("doc.pdf")));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 6);
        // Unlike StartCopy, a missing parameter gives a record with an error code here, not null.
        r.reset(c->PrintFile(nullptr, QString()));
        QVERIFY(r);
        QVERIFY(r->ErrorCode != 0);
        // a following request is the first thing the device gets
        m_dev->setReply(0x0004, FakeDevice::reply(0x0004, "{}"));
        std::unique_ptr<JivMfpGetConfigResult> config(c->GetDeviceConfig("GetConfig", "v"));
        QVERIFY(config);
        // Neither failed print sent anything: the first frame the device sees is the configuration
        // query.
        QCOMPARE(m_dev->receivedTypes(), QList<quint16>{0x0004});
    }

    // The device echoes a password in replies that are skipped as well as in the one that is
    // accepted, since both paths write log lines.
    void secretsStayOutOfLogs()
    {
        const QByteArray echo = R"({"ErrorCode":0,"PdfPassword":"s3cret-pw","TaskId":"T1"})";
        m_dev->setReply(0x0004, sendAll({FakeDevice::replyFrame(0x0300, echo),
                                         FakeDevice::replyFrame(0x0004, R"({"DeviceName":"MFP"})")}));
        m_dev->setReply(0x0304, sendAll({FakeDevice::replyFrame(0x0300, echo), FakeDevice::replyFrame(0x0304, echo)}));
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        // Cleared after connecting, so the checks below see what the two requests themselves
        // wrote.
        libraryLog.str(std::string());
        debugLines.clear();

        std::unique_ptr<JivMfpGetConfigResult> config(c->GetDeviceConfig("GetConfig", "v"));
        QVERIFY(config);
        std::unique_ptr<JivMfpBaseResult> cancel(c->CancelScan("T1"));
        QVERIFY(cancel);

        const QString log = QString::fromStdString(libraryLog.str());
        QVERIFY(log.contains("get config type not same")); // the stale reply was logged ...
        QVERIFY(log.contains("cacel scan get data msgtype check")); // the other reply passed over
        // These three lines must be present first; with an empty log, the check for the missing
        // password would prove nothing.
        QVERIFY(log.contains("cacel scan ret msgType"));
        QVERIFY(!log.contains("s3cret-pw")); // ... without the secret
        QVERIFY(!debugLines.join('\n').contains("s3cret-pw"));
    }
};

// Sets up an application object without a GUI. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TstJivMfpOps)
#include "tst_jivmfpops.moc"
