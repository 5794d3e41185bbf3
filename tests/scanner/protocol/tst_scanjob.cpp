// The scan job on the device client and the reporting of its result, against
// the fake device.

#include "pctestsupport.h"
#include "scanfixture.h"

#include <QFileInfo>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>
#include <spdlog/spdlog.h>

using namespace scanfx;

// Checks how a protocolClient turns the end of a scan into status words, dialogs and a return
// value. The report tests hand a filled result straight to reportScanResult; the job tests run the
// whole job on the bench's job thread through startJob, mostly by way of runJob. Both prepare the
// client's state through Access beforehand, then compare what b.rec collected and, where requests
// matter, what b.dev received. The ScanBench member b is shared by all tests and set up and torn
// down around each data row, so counts start over per row. The metatype declaration lets
// ScanReport be a data column.
Q_DECLARE_METATYPE(protocolClient::ScanReport)

class TstScanJob : public QObject
{
    Q_OBJECT

    ScanBench b;

    protocolClient& pc() { return *b.pc; }


    // The job as its entry runs it (a network client is released after it).
    bool runJob(protocolClient& p, bool* ok)
    {
        // The job runs on the bench's thread while finish() waits here. The bool returned says
        // whether the job ended at all; the job's own answer goes to *ok, which stays untouched
        // when the wait fails.
        QFuture<bool> f = startJob(*b.jobThread, p);
        if (!finish(f))
            return false;
        *ok = f.result();
        return true;
    }

private slots:
    void initTestCase() { ScanBench::setUpOnce(); }
    // Qt Test calls init() and cleanup() around each data row, not just each test function. When
    // the check in init() fails, the row's test body is not run.
    void init() { QVERIFY(b.setUp()); }
    void cleanup() { b.tearDown(); }

    // --- result reporting ------------------------------------------------

    void reportMessage_data()
    {
        // Values are streamed by position, so each row must follow this order and these types,
        // while QFETCH looks them up by name. A column added in the middle shifts the values of
        // the rows below.
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("special");
        QTest::addColumn<QString>("expected"); // {conv}: the program's text for the code
        QTest::addColumn<protocolClient::ScanReport>("outcome");
        QTest::addColumn<QString>("dialog"); // empty: no dialog
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("link"); // the connection type

        const auto F = protocolClient::ScanReport::Failure;
        // The leading space is part of the text: the hint is appended directly to {conv}, and "
        // Task canceled" follows it directly in turn.
        const QString blank = " Please confirm if all original pages are blank";
        // the library's and the device's own words (details, a description
        // the program has its own text for) stay in the log, in every language
        QTest::newRow("en usb cancel") << "english" << 9 << "" << "usb do cacel scan" << "platen" << "none"
                                       << "errcode:9 info:{conv} Task canceled" << F << "msg" << "run" << "linuxUsbJiv";
        // Same code 9 as the row above; only SpecialMode differs. With blank_page_skip the blank
        // page hint goes between the program's text and "Task canceled".
        QTest::newRow("en cancel blank skip")
            << "english" << 9 << "" << "usb do cacel scan" << "platen" << "blank_page_skip"
            << "errcode:9 info:{conv}" + blank + " Task canceled" << F << "msg" << "run" << "linuxUsbJiv";
        // The description "stopped" is absent from the expected text, so for code 9 the program's
        // own wording replaces it even when there are no details.
        QTest::newRow("en cancel no details") << "english" << 9 << "stopped" << "" << "platen" << "none"
                                              << "errcode:9 info:{conv} Task canceled" << F << "msg" << "run" << "net";
        QTest::newRow("ru cancel drops details") << "russian" << 9 << "" << "usb do cacel scan" << "platen" << "none"
                                                 << "errcode:9 info:{conv} Task canceled" << F << "msg" << "run" << "linuxUsbJiv";
        // Over the network the library's own USB words never reach the user.
        QTest::newRow("en net cancel") << "english" << 9 << "" << "usb do cacel scan" << "platen" << "none"
                                       << "errcode:9 info:{conv} Task canceled" << F << "msg" << "run" << "net";
        // The library's words arrive here in the description instead of the details, and must be
        // dropped from there as well.
        QTest::newRow("zh net cancel, words in the description")
            << "chinese" << 9 << "usb do cacel scan" << "" << "platen" << "none"
            << "errcode:9 info:{conv} Task canceled" << F << "msg" << "run" << "net";
        QTest::newRow("ru other code") << "russian" << 267 << "jam?" << "details" << "platen" << "none"
                                       << "errcode:267 info:{conv}" << F << "msg" << "run" << "net";
        QTest::newRow("zh differs") << "chinese" << 267 << "device says" << "details" << "platen" << "none"
                                    << "errcode:267 info:{conv}" << F << "msg" << "run" << "net";
        // {conv} is also replaced in the description, so the device sends exactly the program's
        // own text. It must then appear once in the message, not twice.
        QTest::newRow("zh equal") << "chinese" << 267 << "{conv}" << "details" << "platen" << "none"
                                  << "errcode:267 info:{conv}" << F << "msg" << "run" << "net";
        // Unlike the 267 rows, where the description vanishes, the message for this code goes on
        // after {conv} with the word busy.
        QTest::newRow("zh busy twice") << "chinese" << -30000001 << "busy" << "" << "platen" << "none"
                                       << "errcode:-30000001 info:{conv} busy" << F << "msg" << "run" << "net";
        // For code 6 the hint depends on OriginalSource: feeder, platen and auto each have their
        // own sentence in this row and the next two. The description "x" is dropped in all three.
        QTest::newRow("en feeder no file")
            << "english" << 6 << "x" << "" << "feeder" << "none"
            << "errcode:6 info:{conv} Document feeder scanning: Please check if the document feeder is feeding paper"
            << F << "msg" << "run" << "net";
        QTest::newRow("en platen no file")
            << "english" << 6 << "x" << "" << "platen" << "none"
            << "errcode:6 info:{conv} Glass table scanning: Please check if the glass table has scanning action"
            << F << "msg" << "run" << "net";
        QTest::newRow("en auto no file") << "english" << 6 << "x" << "" << "auto" << "none"
                                         << "errcode:6 info:{conv} Please check if the printer has scanning action"
                                         << F << "msg" << "run" << "net";
        // The file limit is not "no file": no hint to look at the glass table or the feeder.
        QTest::newRow("en too many files")
            << "english" << 1284 << "文件过多" << "more than 999 files in one scan" << "platen" << "none"
            << "errcode:1284 info:{conv}" << F << "msg" << "run" << "net";
        QTest::newRow("en 262 hint") << "english" << 262 << "x" << "d" << "platen" << "none"
                                     << "errcode:262 info:{conv} Please check the equipment first" << F << "msg"
                                     << "run" << "net";
        // The one row with the outcome DeviceLost: the status word becomes "disconnect" instead of
        // "run", and no dialog is shown, though the message text is still reported.
        QTest::newRow("en 268 lost") << "english" << 268 << "" << "ScanFile do ScanStart ret null" << "platen"
                                     << "none" << "errcode:268 info:{conv}"
                                     << protocolClient::ScanReport::DeviceLost << "" << "disconnect" << "net";
        // A jam splits the two channels: the status carries the usual errcode text, while the
        // dialog shows the fixed jam sentence. The jam word is found here in the description, and
        // in the details in the next row.
        QTest::newRow("en jam") << "english" << 267 << "ERROR msgPaper JAM" << "" << "feeder" << "none"
                                << "errcode:267 info:{conv}" << F << "Paper Jam in the feeder- Please Remove Paper"
                                << "run" << "net";
        // Same code 268 as "en 268 lost", but JAM in the details wins over the lost device: the
        // outcome is Failure, the status stays "run" and the jam dialog appears.
        QTest::newRow("jam never lost") << "english" << 268 << "" << "JAM" << "feeder" << "none"
                                        << "errcode:268 info:{conv}" << F
                                        << "Paper Jam in the feeder- Please Remove Paper" << "run" << "net";
    }

    void reportMessage()
    {
        QFETCH(QString, language);
        QFETCH(int, code);
        QFETCH(QString, description);
        QFETCH(QString, details);
        QFETCH(QString, source);
        QFETCH(QString, special);
        QFETCH(QString, expected);
        QFETCH(protocolClient::ScanReport, outcome);
        QFETCH(QString, dialog);
        QFETCH(QString, status);
        QFETCH(QString, link);

        // The program's text for the code, in the language of the row.
        Access(pc()).strShow = language;
        Access(pc()).connectType = link;
        // An empty description makes the call return the program's own text for the code. strShow
        // has to be set before this, as the text depends on the language. Taking it from the
        // client keeps translated strings out of the table.
        const QString conv = pc().covertDescription(code, QString());
        description.replace("{conv}", conv);
        expected.replace("{conv}", conv);
        Access(pc()).scanStartParam->OriginalSource = source;
        Access(pc()).scanStartParam->SpecialMode = special;
        // Braces are needed: with round brackets, r(QString()) would declare a function instead of
        // an object.
        JivMfpGetFileResult r{QString()};
        r.ErrorCode = code;
        r.Description = description;
        r.ErrorDetails = details;
        QCOMPARE(pc().reportScanResult(&r), outcome);

        // One report exactly. QCOMPARE leaves the function on a mismatch, so the index 0 below is
        // in range.
        QCOMPARE(b.rec->errorCodes.size(), 1);
        QCOMPARE(b.rec->errorCodes[0].first, status);
        QCOMPARE(b.rec->errorCodes[0].second, expected);
        // The dialog column has three forms: empty for none, "msg" for the status text together
        // with the scan's code, and anything else for a literal text with code -1. The jam row
        // with code 267 thus expects -1 in the dialog, not 267.
        if (dialog.isEmpty()) {
            QVERIFY(b.rec->dialogs.isEmpty());
        } else if (dialog == "msg") {
            QCOMPARE(b.rec->dialogs, (QList<QPair<QString, int>>{{expected, code}}));
        } else {
            QCOMPARE(b.rec->dialogs, (QList<QPair<QString, int>>{{dialog, -1}}));
        }
        // reportScanResult works on the caller's object through the pointer: in Russian it also
        // empties ErrorDetails there. The row "ru other code" goes in with "details" and must come
        // out with none.
        if (language == "russian")
            QVERIFY(r.ErrorDetails.isEmpty());
    }

    void reportSuccess()
    {
        // Only the file name is set; the error code keeps its initial value. Success also goes
        // through the error code signal, as "run" with an empty text, so receivers have to accept
        // an empty message.
        JivMfpGetFileResult r{QString()};
        r.FileName = "a.jpg";
        QCOMPARE(pc().reportScanResult(&r), protocolClient::ScanReport::Success);
        QCOMPARE(b.rec->errorCodes, (QList<QPair<QString, QString>>{{"run", ""}}));
        QVERIFY(b.rec->dialogs.isEmpty());
    }

    // A network scan whose files could not be fetched drops the device's task.
    void reportFetchFailure_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("replies");
        QTest::addColumn<int>("cancels");
        // The cancels column counts 0x0304 requests. The request is expected once whether or not
        // the device answers it, and not at all over USB, where the failure is only reported.
        QTest::newRow("net") << "net" << true << 1;
        QTest::newRow("net no reply") << "net" << false << 1;
        QTest::newRow("usb") << "scan-winUsb" << true << 0;
    }

    void reportFetchFailure()
    {
        QFETCH(QString, type);
        QFETCH(bool, replies);
        QFETCH(int, cancels);
        if (!replies)
            b.dev->setCancelReply(QByteArray());
        Access(pc()).connectType = type;
        auto* c = testutil::clientFor(b.dev->dev);
        c->setTimeOutMs(300, 0, 0);
        QVERIFY(c->ConnectDevice());
        // The task id is given to the client by hand, as no scan ran here. It must come back in
        // the request, which shows that the client's own current task is the one dropped.
        c->setScanTaskID("T9");
        Access(pc()).setClient(c);

        JivMfpGetFileResult r{QString()};
        r.ErrorCode = 1283;
        QCOMPARE(pc().reportScanResult(&r), protocolClient::ScanReport::Failure);
        QCOMPARE(b.dev->count(0x0304), cancels);
        // The USB row sends no such request, and first() on an empty list is not allowed, hence
        // the condition.
        if (cancels)
            QVERIFY(b.dev->framesOf(0x0304).first().json.startsWith("{\"TaskId\":\"T9\""));
        QCOMPARE(b.rec->dialogs.size(), 1);
        Access(pc()).setClient(nullptr);
    }

    // --- the scan job: every way out ---------------------------------------

    void jobExits_data()
    {
        // The kind column selects the preparation in jobExits(); the remaining columns are the
        // expected traces. A status or dialog left empty means that no such signal may come at
        // all, so its message or code is then not compared.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("status");  // first sendScanErrorCode: status word, or empty
        QTest::addColumn<QString>("message"); // its text, or the start of it ("...")
        QTest::addColumn<QString>("dialog");  // sigSendErrMsgShowUi text ("..." start), or empty
        QTest::addColumn<int>("dialogCode");
        QTest::addColumn<int>("scanTimes");
        QTest::addColumn<int>("continueUi");
        QTest::addColumn<bool>("restarted"); // polling restarted by the clean-up
        QTest::addColumn<bool>("contacted"); // a request reached the device

        // A cancel asked for before the start is shown in a dialog only, with no status, and the
        // job ends before any request is sent. Polling is still restarted.
        QTest::newRow("cancel before") << "cancel" << false << "" << "" << "Task canceled" << -1 << 0 << 0 << true
                                       << false;
        // The opposite of the cancel row: a status without a dialog, and polling stays stopped.
        // The lost device further down ends the same way.
        QTest::newRow("connect fails") << "deadport" << false << "disconnect" << "Device connection failed" << ""
                                       << 0 << 0 << 0 << false << false;
        // A continuous scan is refused for the sources feeder and auto before the device is
        // contacted. Status and dialog carry the same text here.
        QTest::newRow("continuous from feeder")
            << "feedercontinue" << false << "none" << "scan continue: oriSoucre please select platen"
            << "scan continue: oriSoucre please select platen" << -1 << 0 << 0 << true << false;
        QTest::newRow("continuous auto source")
            << "autocontinue" << false << "none" << "scan continue: oriSoucre please select platen"
            << "scan continue: oriSoucre please select platen" << -1 << 0 << 0 << true << false;
        QTest::newRow("no result") << "nostate" << false << "" << "" << "Scan timeout, please rescan" << -1 << 0 << 0
                                   << true << true;
        // The result false does not mean an error here: the pass went well and the job ends to ask
        // the user about the next one. With the series still open, polling stays stopped.
        QTest::newRow("continue prompt") << "pass" << false << "" << "" << "" << 0 << 0 << 1 << false << true;
        QTest::newRow("device lost") << "nostart" << false << "disconnect" << "errcode:268 ..." << "" << 0 << 0 << 0
                                     << false << true;
        // The scan time signal is sent once for a device error too, just as for success, whereas a
        // lost device sends none.
        QTest::newRow("device error") << "error" << false << "run" << "errcode:267 ..." << "errcode:267 ..." << 267
                                      << 1 << 0 << true << true;
        QTest::newRow("success") << "ok" << true << "run" << "" << "" << 0 << 1 << 0 << true << true;
    }

    void jobExits()
    {
        QFETCH(QString, kind);
        QFETCH(bool, result);
        QFETCH(QString, status);
        QFETCH(QString, message);
        QFETCH(QString, dialog);
        QFETCH(int, dialogCode);
        QFETCH(int, scanTimes);
        QFETCH(int, continueUi);
        QFETCH(bool, restarted);
        QFETCH(bool, contacted);

        // The kind "ok" has no branch: it runs with the bench's settings unchanged. The other
        // kinds alter the client or the device's script, which must happen before the job starts.
        if (kind == "cancel")
            Access(pc()).markCancelAsked(true);
        else if (kind == "deadport")
            Access(pc()).devicePort = deadPort();
        else if (kind == "feedercontinue" || kind == "autocontinue") {
            Access(pc()).scanStartParam->NextScanDialog = true;
            Access(pc()).scanStartParam->OriginalSource = kind == "autocontinue" ? "auto" : "feeder";
        } else if (kind == "nostate")
            b.dev->closeOnStateQuery(true);
        else if (kind == "pass") {
            Access(pc()).scanStartParam->NextScanDialog = true;
            b.dev->setStates({state("SCANNED", 1)});
        } else if (kind == "nostart")
            b.dev->setReply(0x0300, FakeDevice::Script{FakeDevice::close()});
        else if (kind == "error")
            b.dev->setStates({state("ERROR", 0, "fault")});

        // Starts as the opposite of the expected value, so that the comparison below can hold only
        // if the job's answer was really stored.
        bool ok = !result;
        QVERIFY(runJob(pc(), &ok));
        QCOMPARE(ok, result);
        // These two hold for every way out: whatever the result, the client must be left marked as
        // finished and not running, even when the series goes on.
        QVERIFY(pc().isScanTaskFinish());
        QVERIFY(!pc().isScanRetRun());

        // A wanted text ending in "..." is compared as a prefix. "errcode:268 ..." loses its last
        // three characters and leaves "errcode:268 " with the space, so a longer code such as 2680
        // would not match.
        auto matches = [](const QString& got, const QString& want) {
            return want.endsWith("...") ? got.startsWith(want.left(want.size() - 3)) : got == want;
        };
        if (status.isEmpty()) {
            QVERIFY(b.rec->errorCodes.isEmpty());
        } else {
            // Only the first status is compared, and later ones are allowed. Dialogs below are
            // stricter: exactly one.
            QVERIFY(!b.rec->errorCodes.isEmpty());
            QCOMPARE(b.rec->errorCodes.first().first, status);
            QVERIFY2(matches(b.rec->errorCodes.first().second, message), qPrintable(b.rec->errorCodes.first().second));
        }
        if (dialog.isEmpty()) {
            QVERIFY(b.rec->dialogs.isEmpty());
        } else {
            QCOMPARE(b.rec->dialogs.size(), 1);
            QVERIFY2(matches(b.rec->dialogs.first().first, dialog), qPrintable(b.rec->dialogs.first().first));
            QCOMPARE(b.rec->dialogs.first().second, dialogCode);
        }
        QCOMPARE(b.rec->scanTimes.size(), scanTimes);
        QCOMPARE(b.rec->continueUi, continueUi);
        // Two views of the same decision: a clean-up that restarts polling raises the count to 1
        // and clears the stop flag; otherwise the count stays 0 and the flag stays set.
        QCOMPARE(b.rec->pollStarts, restarted ? 1 : 0);
        QCOMPARE(pc().isStopThQuery(), !restarted);
        QCOMPARE(b.dev->received().isEmpty(), !contacted);
        if (kind == "cancel")
            QVERIFY(!Access(pc()).client()); // no client made for a cancelled job
        if (kind == "ok") {
            QCOMPARE(Access(pc()).vecScanFiles.size(), 1);
            QVERIFY(QFileInfo::exists(Access(pc()).vecScanFiles.first()));
            // The value sent is the number of files, here 1; a series of three passes sends 3. The
            // list's size, compared above, is the number of signals.
            QCOMPARE(b.rec->scanTimes.first(), 1);
            QCOMPARE(pc().jobPhase(), scanJob::Phase::Converting); // the device named its task, the files are converted
        }
    }

    // With a polling thread running, the job stops the polling and takes the
    // device only once the worker has reported the loop's end.
    void jobWaitsForPollingStop_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("net") << "net";
        QTest::newRow("linuxUsb") << "linuxUsb";
    }

    void jobWaitsForPollingStop()
    {
        QFETCH(QString, type);
        pointAt(pc(), type, b.dev->dev.port());
        // This thread runs only an empty event loop, so no polling loop can report its own end.
        // The job has to stay blocked until the test makes that report itself.
        QThread polling;
        polling.start();
        Access(pc()).statusThread = &polling;
        Access(pc()).setPolling(RunState::Polling::Running);
        // Set up before the job starts, so that the first rounds of its wait are counted as well.
        pctest::LogCapture log;
        QFuture<bool> f = startJob(*b.jobThread, pc());
        QTRY_COMPARE(b.rec->pollStops.load(), 1);
        // Two rounds of the job's wait have looked at the polling state.
        QTRY_VERIFY(log.count("wait thread query end") >= 2);
        // The point of the test: the stop was asked for, yet the job neither ended nor opened a
        // connection while the polling state still said Running.
        QVERIFY(!f.isFinished());
        QCOMPARE(b.dev->dev.connectionCount(), 0);
        // Takes the worker's part and reports the loop's end, which releases the waiting job.
        pc().getStopScanQueryResult(true);
        QVERIFY(finish(f));
        QVERIFY(f.result());
        QCOMPARE(b.dev->count(0x0300), 1);
        // The client must let go of the pointer before the local thread object is destroyed. The
        // thread itself has to be ended and waited for, since Qt aborts when a running QThread is
        // destroyed.
        Access(pc()).statusThread = nullptr;
        polling.quit();
        polling.wait();
    }

    // Without a polling thread nothing can report a stop: the job goes on,
    // sending the stop request (a loop, or for the USB exchange types their
    // configuration exchange, could run: the polling is not stopped).
    void jobPollingWithoutThread_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("stops");
        QTest::newRow("net") << "net" << 1;
        QTest::newRow("linuxUsb") << "linuxUsb" << 1;
        QTest::newRow("winUsbHandle") << "scan-winUsbHandle-usb" << 1;
        QTest::newRow("winUsb") << "scan-winUsb" << 1;
        QTest::newRow("linuxUsbJiv") << "linuxUsbJiv" << 1;
    }

    void jobPollingWithoutThread()
    {
        QFETCH(QString, type);
        QFETCH(int, stops);
        pointAt(pc(), type, b.dev->dev.port());
        // Polling is marked as running but statusThread is left alone. Nothing here calls
        // getStopScanQueryResult, so a job that waited for the report as in the test above would
        // not finish.
        Access(pc()).setPolling(RunState::Polling::Running);
        bool ok = false;
        QVERIFY(runJob(pc(), &ok));
        QVERIFY(ok);
        QCOMPARE(b.rec->pollStops.load(), stops);
    }

    void jobInTestMode()
    {
        Access(pc()).setPolling(RunState::Polling::Running);
        Access(pc()).isTestMode = true;
        bool ok = false;
        QVERIFY(runJob(pc(), &ok));
        QVERIFY(ok);
        // An ordinary successful job restarts polling once (the "success" row of jobExits). In
        // test mode the same result must leave it stopped.
        QCOMPARE(b.rec->pollStarts, 0);
        QVERIFY(pc().isStopThQuery());
    }

    // A WinUSB job asks for the device state first and passes it on; the
    // feeder's paper size wins; the client is dropped after the job.
    void winUsbJobState_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("pageSize");
        QTest::newRow("both known") << QByteArray("{\"ErrorCode\":0,\"PlatenSource\":\"A5\",\"FeederSource\":\"A4\"}")
                                    << "A4";
        QTest::newRow("platen only") << QByteArray("{\"ErrorCode\":0,\"PlatenSource\":\"B5\"}") << "B5";
        QTest::newRow("none known") << QByteArray("{\"ErrorCode\":0}") << "Letter";
    }

    void winUsbJobState()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, pageSize);
        // Letter is a marker set before the job: it must survive when the reply names no paper
        // size, and give way to A4 or B5 in the other rows.
        protocolSetScanPageSize("Letter");
        b.useUsb();
        b.dev->setReply(0x0006, FakeDevice::reply(0x0006, reply));
        bool ok = false;
        QVERIFY(runJob(pc(), &ok));
        QVERIFY(ok);
        QCOMPARE(b.rec->pollStops.load(), 0);
        QCOMPARE(b.rec->states.size(), 1);
        // Exactly one signal, carrying false; an empty list or a second entry fails too.
        QCOMPARE(b.rec->restarts, QList<bool>{false});
        QCOMPARE(protocolScanPageSize(), pageSize);
        const auto types = b.dev->receivedTypes();
        // indexOf gives -1 for a missing type, which would count as earlier than any position. The
        // first condition rules that out before the order of the state request and the 0x0300
        // request is compared.
        QVERIFY(types.indexOf(0x0006) >= 0 && types.indexOf(0x0006) < types.indexOf(0x0300));
        QVERIFY(!Access(pc()).client());
        // Even after a successful job polling is not restarted over WinUSB, unlike the "success"
        // row of jobExits.
        QVERIFY(pc().isStopThQuery());
        QCOMPARE(b.rec->pollStarts, 0);
    }

    // The job reads its connection type and address from the device
    // information afresh.
    void jobUpdatesLinkFromDeviceInfo_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("net") << "net";
        QTest::newRow("usb") << "scan-winUsb";
    }

    void jobUpdatesLinkFromDeviceInfo()
    {
        QFETCH(QString, type);
        if (type == "net")
            pointAt(pc(), type, b.dev->dev.port());
        else
            b.useUsb();
        // Has to come after pointAt() or useUsb(), which prepare the link. The job can arrive at
        // the expected values only by replacing these two.
        Access(pc()).connectType = "stale";
        Access(pc()).usbOrNetAddrInfo = "stale";
        bool ok = false;
        QVERIFY(runJob(pc(), &ok));
        QVERIFY(ok);
        QCOMPARE(pc().getConnectType(), type);
        // Over USB there is no host address, and the connection type itself stands in this field.
        QCOMPARE(Access(pc()).usbOrNetAddrInfo, type == "net" ? QString("127.0.0.1") : QString("scan-winUsb"));
    }

    // The device is unplugged while it scans: no result is reported.
    void usbDetachedScanReportsNothing()
    {
        b.useUsb();
        Access(pc()).change([](RunState::Values& v) { v.usbDetached = true; });
        // Starts as true, so the false expected below must come from the job. Unlike the failing
        // exits in jobExits, neither a status nor a dialog may explain it.
        bool ok = true;
        QVERIFY(runJob(pc(), &ok));
        QVERIFY(!ok);
        QVERIFY(b.rec->errorCodes.isEmpty());
        QVERIFY(b.rec->dialogs.isEmpty());
        QVERIFY(b.rec->scanTimes.isEmpty());
        QVERIFY(!Access(pc()).client());
    }

    // Three passes of a continuous series. After each network pass the client
    // is released as the job's entry does, so the task id must be the
    // protocol client's own; a USB client is kept until the series ends.
    void continuousSeries_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("net") << "net";
        QTest::newRow("usb") << "scan-winUsb";
    }

    void continuousSeries()
    {
        QFETCH(QString, type);
        const bool net = type == "net";
        if (net)
            pointAt(pc(), type, b.dev->dev.port());
        else
            b.useUsb();
        Access(pc()).scanStartParam->NextScanDialog = true;
        // The first pass keeps this name as continueFileName. Later passes must use that copy,
        // whatever the parameter holds by then.
        Access(pc()).scanStartParam->FileName = "series_number";
        Access(pc()).modelType = "M-PW1"; // PW naming: the end fetches by the series name
        b.dev->setStates({state("SCANNED", 1)});
        b.dev->setFiles(3);

        bool ok = true;
        QVERIFY(runJob(pc(), &ok));
        // False with the prompt raised means the pass is done but the series is open. The name,
        // the task T1 and the phase are what the next pass relies on.
        QVERIFY(!ok);
        QCOMPARE(b.rec->continueUi, 1);
        QCOMPARE(Access(pc()).continueFileName, QString("series_number"));
        QCOMPARE(Access(pc()).jobTask(), QString("T1"));
        QVERIFY(pc().isScanContinueRun());
        QCOMPARE(pc().jobPhase(), scanJob::Phase::ContinuePrompt);
        QCOMPARE(bool(Access(pc()).client()), !net);
        QVERIFY(b.dev->framesOf(0x0300).first().json.contains("\"NextScanDialog\":true"));

        // The argument says whether the series ends: false makes the next run a Later pass, true
        // below makes it the Closing one. It has to be called between two runs, as it decides what
        // the next run does.
        QCOMPARE(pc().getScanContinueUiResult(false), scanJob::Pass::Later);
        // The parameter is changed between passes; the request compared below must still carry
        // series_number, and the closing pass has to put that name back.
        Access(pc()).scanStartParam->FileName = "changed_by_ui";
        QVERIFY(runJob(pc(), &ok));
        QVERIFY(!ok);
        QCOMPARE(b.rec->continueUi, 2);
        QCOMPARE(b.dev->framesOf(0x0303).size(), 1);
        QCOMPARE(b.dev->framesOf(0x0303).first().json,
                 QString("{\"TaskId\":\"T1\",\"FileName\":\"series_number\"}"));
        QCOMPARE(Access(pc()).jobTask(), QString("T1")); // a new client knows no task: kept
        QCOMPARE(pc().jobPhase(), scanJob::Phase::ContinuePrompt);
        QCOMPARE(bool(Access(pc()).client()), !net);

        // The closing pass asks for no further prompt: continueUi stays at 2. It ends task T1 with
        // a 0x0302 request and then asks for the files by the series name.
        QCOMPARE(pc().getScanContinueUiResult(true), scanJob::Pass::Closing);
        QVERIFY(runJob(pc(), &ok));
        QVERIFY(ok);
        QCOMPARE(b.rec->continueUi, 2);
        QVERIFY(b.dev->framesOf(0x0302).first().json.contains("\"TaskId\":\"T1\""));
        QCOMPARE(b.dev->framesOf(0x0305).first().json, QString("{\"FileName\":\"series_number\"}"));
        QCOMPARE(Access(pc()).vecScanFiles.size(), 3);
        for (const QString& f : Access(pc()).vecScanFiles)
            QVERIFY(QFileInfo::exists(f));
        // Back to First, so that the next job opens a new series instead of adding to this one.
        QCOMPARE(Access(pc()).nextPass(), scanJob::Pass::First);
        QVERIFY(!pc().isScanContinueRun());
        QCOMPARE(Access(pc()).scanStartParam->FileName, QString("series_number"));
        // One signal for the whole series with the total of 3; the two earlier passes sent none.
        QCOMPARE(b.rec->scanTimes, QList<int>{3});
        if (!net)
            QVERIFY(!Access(pc()).client()); // dropped once the series is over
        // Three runs but a single 0x0300 request: only the first pass starts a task, and the
        // second continues it with 0x0303.
        QCOMPARE(b.dev->count(0x0300), 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc file must be included after it; without
// that the meta object would be missing at link time.
QTEST_MAIN(TstScanJob)
#include "tst_scanjob.moc"
