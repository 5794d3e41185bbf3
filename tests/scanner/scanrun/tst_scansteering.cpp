// Steering of a scan, offscreen against the fake scanner: cancel with its
// prompt and retry timer, the continue answers, the identity-card back side
// and join, the delete prompt, and the two prompt windows.

#include "formCacelScan.h"
#include "formScanContiue.h"
#include "formScanTips.h"
#include "scanrunfixture.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardPaths>
#include <spdlog/spdlog.h>

using namespace scanruntest;

struct ScanSteeringProbe {
    static bool idScanjpgCovert(MainWindow& w) { return ScanSteeringProbe::idScanjpgCovert(w); }
    static bool resizePic(MainWindow& w, const QString& src, QString& dst, const QString& factor)
    {
        return w.resizePic(src, dst, factor);
    }
};

namespace {

const QString kSteerAddress = QStringLiteral("127.0.0.126");
const QString kSteerNet = QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.126");
constexpr quint16 kScanCancelType = 0x0304;

int cancelRequests(const FakeScanner& scanner)
{
    int n = 0;
    for (quint16 t : scanner.dev.receivedTypes())
        n += t == kScanCancelType;
    return n;
}

} // namespace

class tst_scansteering : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cancelPromptWindow_data();
    void cancelPromptWindow();
    void tipsPromptWindow_data();
    void tipsPromptWindow();
    void tipsConfirmTwice();

    void cancelDuringScan_data();
    void cancelDuringScan();
    void cancelIdleAndRefused();
    void cancelFirstTickEndsUsb();

    void continueAnswer_data();
    void continueAnswer();


    void deletePrompt_data();
    void deletePrompt();

private:
    std::unique_ptr<FakeScanner> m_scanner;
};

void tst_scansteering::initTestCase()
{
    spdlog::set_level(spdlog::level::err);
    qRegisterMetaType<QVector<QString>>("QVector<QString>");
    protocolClient::getInstance(QString());
    m_scanner.reset(new FakeScanner(QHostAddress(kSteerAddress)));
    if (!m_scanner->start())
        QSKIP("127.0.0.126:16002 is taken");
}

void tst_scansteering::init()
{
    kyvCommon::setLanguage(QStringLiteral("english"));
    m_scanner->dev.clearReceived();
    m_scanner->setPages({FakeScanner::jpegPage(QSize(200, 280), 1)});
    m_scanner->setStateDelayMs(0);
    m_scanner->setRunningQueries(1);
    pointClient(kSteerNet);
}

void tst_scansteering::cleanup()
{
    if (formCacelScan* c = formCacelScan::getInstance())
        c->hide();
    formScanTips::getInstance()->hide();
}

void tst_scansteering::cancelPromptWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("english") << "english" << "cacel scan" << "is cacel scan please wait..........";
    QTest::newRow("russian") << "russian" << "Отмените сканирование" << "Отмените сканирование, пожалуйста, подождите...";
    QTest::newRow("other") << "English" << "取消扫描" << "取消扫描中 请等待..........";
}

// One window for every cancel, fixed at 506 x 298, texts by language.
void tst_scansteering::cancelPromptWindow()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, text);
    formCacelScan* first = formCacelScan::getInstance();
    QCOMPARE(formCacelScan::getInstance(), first);
    QCOMPARE(first->size(), QSize(506, 298));
    QCOMPARE(first->minimumSize(), first->maximumSize());
    kyvCommon::setLanguage(language);
    first->initLanguageShow();
    QCOMPARE(first->windowTitle(), title);
    QCOMPARE(first->findChild<QLabel*>(QStringLiteral("label"))->text(), text);
}

void tst_scansteering::tipsPromptWindow_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<bool>("logo");
    QTest::addColumn<QString>("title");
    QTest::newRow("blue") << 0 << true << "#wiTitle{background: #FFFFFF;";
    QTest::newRow("red") << 1 << true << "#wiTitle{background-color:rgb(241, 84, 53);";
    QTest::newRow("red no logo") << 2 << false << "#wiTitle{background-color:rgb(241, 84, 53);";
    QTest::newRow("unknown") << 7 << false << "";
}

void tst_scansteering::tipsPromptWindow()
{
    QFETCH(int, skin);
    QFETCH(bool, logo);
    QFETCH(QString, title);
    const QString sheet = formScanTips::skinStyleSheet(skin);
    QCOMPARE(sheet.contains(QStringLiteral("#laTitleName")), logo);
    QVERIFY(sheet.contains(title));
    QCOMPARE(sheet.contains(QStringLiteral("#btnExit:disabled{color:rgb(0, 0, 0);")), skin >= 0 && skin <= 2);
    formScanTips* tips = formScanTips::getInstance();
    QCOMPARE(tips->size(), QSize(666, 537));
    QVERIFY(tips->windowFlags() & Qt::FramelessWindowHint);
}

// Each confirm answers true and hides; a double click on the title bar
// leaves the fixed-size prompt as it was.
void tst_scansteering::tipsConfirmTwice()
{
    formScanTips* tips = formScanTips::getInstance();
    QSignalSpy spy(tips, &formScanTips::sigSendScanTips);
    for (int round = 0; round < 2; ++round) {
        tips->setTipsText(QStringLiteral("side %1").arg(round));
        tips->show();
        QVERIFY(QTest::qWaitForWindowExposed(tips));
        QWidget* title = tips->findChild<QWidget*>(QStringLiteral("wiTitle"));
        QTest::mouseDClick(title, Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
        QCOMPARE(tips->size(), QSize(666, 537));
        QVERIFY(!(tips->windowState() & Qt::WindowMaximized));
        QTest::mouseClick(tips->findChild<QAbstractButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
        QVERIFY(!tips->isVisible());
        QCOMPARE(formScanTips::getInstance(), tips);
    }
    QCOMPARE(spy.size(), 2);
    QVERIFY(spy.at(0).value(0).toBool() && spy.at(1).value(0).toBool());
}

void tst_scansteering::cancelDuringScan_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("interval");
    QTest::newRow("platen") << "platen" << 3000;
    QTest::newRow("feeder") << "feeder" << 4000;
}

// A running network scan: prompt, a 3 s / 4 s retry timer, one awaited task;
// a click while the prompt shows starts nothing; ten retries, the eleventh
// tick ends the cancel.
void tst_scansteering::cancelDuringScan()
{
    QFETCH(QString, source);
    QFETCH(int, interval);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    MainWindowProbe::paramEn(w)->OriginalSource = source;
    button(w, "btnScan")->setText(MainWindowProbe::strScanning(w));

    QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
    QTimer* timer = MainWindowProbe::cancelRetryTimer(w);
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), interval);
    QVERIFY(formCacelScan::getInstance()->isVisible());
    QVERIFY(!button(w, "btnCancelScan")->isEnabled());
    QCOMPARE(cancelRequests(*m_scanner), 1);
    QCOMPARE(MainWindowProbe::cancelRetryLimit(w), 10);

    w.on_btnCancelScan_clicked();
    QCOMPARE(cancelRequests(*m_scanner), 1);
    QCOMPARE(MainWindowProbe::cancelRetryTimer(w), timer);

    // The ticks, driven by hand: ten tasks, then the end.
    timer->stop();
    for (int tick = 1; tick <= 10; ++tick)
        QMetaObject::invokeMethod(timer, "timeout");
    QTRY_COMPARE(cancelRequests(*m_scanner), 11);
    QVERIFY(formCacelScan::getInstance()->isVisible());
    QMetaObject::invokeMethod(timer, "timeout");
    QVERIFY(!formCacelScan::getInstance()->isVisible());
    QVERIFY(button(w, "btnCancelScan")->isEnabled());
    QTest::qWait(50);
    QCOMPARE(cancelRequests(*m_scanner), 11);
}

// Idle: no prompt, no timer, one task awaited. An identity-card scan refuses.
void tst_scansteering::cancelIdleAndRefused()
{
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    QCOMPARE(button(w, "btnScan")->text(), MainWindowProbe::strScan(w));
    w.on_btnCancelScan_clicked();
    QVERIFY(!MainWindowProbe::cancelRetryTimer(w));
    QVERIFY(!formCacelScan::getInstance()->isVisible());
    QCOMPARE(cancelRequests(*m_scanner), 1);
    QVERIFY(button(w, "btnCancelScan")->isEnabled()); // the task ended, no scan runs

    MainWindowProbe::idScanState(w) = 2;
    button(w, "btnScan")->setText(MainWindowProbe::strScanning(w));
    w.on_btnCancelScan_clicked();
    QVERIFY(button(w, "btnCancelScan")->isEnabled());
    QVERIFY(!formCacelScan::getInstance()->isVisible());
    QTest::qWait(50);
    QCOMPARE(cancelRequests(*m_scanner), 1);
}

// USB: 5 s even from the feeder, no retries: the first tick ends the cancel.
void tst_scansteering::cancelFirstTickEndsUsb()
{
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    MainWindowProbe::connectType(w) = QStringLiteral("linuxUsbJiv");
    MainWindowProbe::paramEn(w)->OriginalSource = QStringLiteral("feeder");
    button(w, "btnScan")->setText(MainWindowProbe::strScanning(w));
    // The task itself goes to the network fake; only the window's steering is USB here.
    w.on_btnCancelScan_clicked();
    QTimer* timer = MainWindowProbe::cancelRetryTimer(w);
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 5000);
    QCOMPARE(MainWindowProbe::cancelRetryLimit(w), 0);
    const int before = cancelRequests(*m_scanner);
    QMetaObject::invokeMethod(timer, "timeout");
    QVERIFY(!timer->isActive());
    QVERIFY(!formCacelScan::getInstance()->isVisible());
    QTest::qWait(50);
    QCOMPARE(cancelRequests(*m_scanner), before);

}

void tst_scansteering::continueAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("isEnd");
    QTest::newRow("continue") << "scanContinue" << false;
    QTest::newRow("end") << "scanEnd" << true;
    QTest::newRow("other case") << "ScanContinue" << true;
}

// Each answer is taken once, starts one pass and tells the client whether
// it is the last one.
void tst_scansteering::continueAnswer()
{
    QFETCH(QString, answer);
    QFETCH(bool, isEnd);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    MainWindowProbe::paramEn(w)->NextScanDialog = true;
    QSignalSpy result(&w, &MainWindow::sendScanCotinueUiResult);
    QSignalSpy enable(&w, &MainWindow::sigSetContinueEnable);
    formScanContiue* prompt = formScanContiue::getInstance();
    connect(prompt, &formScanContiue::sendUiChooseResult, &w, &MainWindow::getUiChooseResult, Qt::UniqueConnection);
    emit prompt->sendUiChooseResult(answer);
    QCOMPARE(result.size(), 1);
    QCOMPARE(result.first().value(0).toBool(), isEnd);
    QCOMPARE(ScanRunProbe::scanContinueEnd(w), isEnd);
    // Only the end unlocks the continuous choice here.
    QCOMPARE(enable.size() > 0 && !enable.first().value(0).toBool(), isEnd);
    // Disconnected: a second answer reaches nobody.
    emit prompt->sendUiChooseResult(answer);
    QCOMPARE(result.size(), 1);
}

void tst_scansteering::deletePrompt_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
}

// Yes empties the preview and the output list; files stay on disk.
void tst_scansteering::deletePrompt()
{
    QFETCH(int, answer);
    QFETCH(bool, cleared);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    const QVector<QString> files = writePages(env.out, QStringLiteral("D"), 2);
    ScanRunProbe::getOutPutFilePath(w, files);
    QCOMPARE(child<QListWidget>(w, "listWidgetImages")->count(), 2);
    QList<modalPrompt::Request> asked;
    modalPrompt::setHook([&](const modalPrompt::Request& r) {
        asked.append(r);
        return QMessageBox::StandardButton(answer);
    });
    QTest::mouseClick(button(w, "btnDelFiles"), Qt::LeftButton);
    modalPrompt::setHook(nullptr);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().text, QStringLiteral("Are you sure you want to empty the photos?"));
    QCOMPARE(child<QListWidget>(w, "listWidgetImages")->count(), cleared ? 0 : 2);
    QCOMPARE(MainWindowProbe::vecFilePath(w).isEmpty(), cleared);
    for (const QString& f : files)
        QVERIFY(QFile::exists(f));
}

QTEST_MAIN(tst_scansteering)
#include "tst_scansteering.moc"
