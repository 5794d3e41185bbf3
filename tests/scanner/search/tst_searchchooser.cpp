// The start-up search with its chooser, driven through the chooser's own
// buttons and entry fields: choosing a listed device, adding one by its
// address, forgetting the remembered devices and quitting. The devices the
// discovery would have found are handed to the search directly.

#include "chooserfixture.h"
#include "common/uiTranslation.h"
#include "devicechoice/listDevice.h"
#include "platform/processRunner.h"
#include "search/searchDevice.h"
#include "searchfixture.h"

#include <QApplication>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <spdlog/spdlog.h>

using namespace searchtest;

namespace {

const QString devA = QStringLiteral("net;Holmcrest.RUQ-A.0A0B0C0D0E0F;127.0.0.5");
const QString devB = QStringLiteral("net;Holmcrest.RUQ-B.0A0B0C0D0E10;127.0.0.6");

void click(listDevice* w, const char* name)
{
    QTest::mouseClick(w->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
}

QStringList rowTexts(listDevice* w)
{
    QAbstractItemModel* model = w->findChild<QTableView*>(QStringLiteral("tableView"))->model();
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, 0).data().toString();
    return out;
}

} // namespace

class tst_searchchooser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chooseListedDevice();
    void addByAddressThenChoose();
    void forgetThenQuit();
    void chooserClosedOtherwise_data();
    void chooserClosedOtherwise();

private:
    QScopedPointer<Installation> m_inst;
    QScopedPointer<QTemporaryDir> m_bin;
};

void tst_searchchooser::initTestCase()
{
    spdlog::default_logger()->set_level(spdlog::level::off);
    uiTranslation::setDirectory(QStringLiteral(KORVO_QM_DIR));
    m_bin.reset(new QTemporaryDir);
    QVERIFY(writeStandInPing(m_bin->path()));
    platform::processRunner::setProgramPath(QStringLiteral("ping"), m_bin->filePath("ping"));
}

void tst_searchchooser::init()
{
    resetStartupState();
    kyvCommon::setDeviceInfo(QStringLiteral("none;none;none"));
    m_inst.reset(new Installation);
}

void tst_searchchooser::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_inst.reset();
}

// Two devices: the table shows both, the user clicks the second and chooses.
void tst_searchchooser::chooseListedDevice()
{
    QVERIFY(m_inst->ship(iniWithMode("AUTOFIND")));
    PromptRecorder recorder;
    searchDevice search;
    search.getShowDeivecs({devA, devB, devA});
    QTimer::singleShot(0, &search, &searchDevice::getScannerData);
    QStringList shownRows;
    whenChooserShown(&search, [&](listDevice* chooser) {
        shownRows = rowTexts(chooser);
        auto* view = chooser->findChild<QTableView*>(QStringLiteral("tableView"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
        click(chooser, "btnChoose");
    });
    QString info;
    QCOMPARE(search.startSeacrh(info), 0);
    QCOMPARE(info, devB);
    QCOMPARE(shownRows, (QStringList{"RUQ-A 127.0.0.5", "RUQ-B 127.0.0.6"}));
    QVERIFY(recorder.requests().isEmpty());
}

// Nothing found, adding by hand accepted: the user types an address that
// answers the ping, the search learns the new list, and Choose takes it.
void tst_searchchooser::addByAddressThenChoose()
{
    QVERIFY(m_inst->ship(iniWithMode("")));
    PromptRecorder recorder(QMessageBox::Ok);
    searchDevice search;
    QTimer::singleShot(0, &search, &searchDevice::getScannerData);
    whenChooserShown(&search, [&](listDevice* chooser) {
        connect(chooser, &listDevice::sendShowDevices, chooser, [chooser] {
            QTimer::singleShot(0, chooser, [chooser] { click(chooser, "btnChoose"); });
        });
        const QStringList parts{"127", "0", "0", "9"};
        for (int i = 0; i < 4; ++i)
            QTest::keyClicks(chooser->findChild<QLineEdit*>(QStringLiteral("txtIP%1").arg(i + 1)), parts.at(i));
        click(chooser, "btnNewIp");
    });
    QString info;
    QCOMPARE(search.startSeacrh(info), 0);
    QCOMPARE(info, QStringLiteral("net;XXX.RUQ-XXX.XXX;127.0.0.9"));
    QCOMPARE(recorder.shown(), QStringList{"[confirm] Can't find the device and manually add it?"});
}

// Forget empties the remembered devices of the configuration in use; the
// close button then ends the search as cancelled.
void tst_searchchooser::forgetThenQuit()
{
    QVERIFY(m_inst->ship(iniWithMode("AUTOFIND", "device1=RUQ-A&127.0.0.5\ndevice2=RUQ-B&127.0.0.6\n")));
    PromptRecorder recorder;
    searchDevice search;
    search.getShowDeivecs({devA, devB});
    QTimer::singleShot(0, &search, &searchDevice::getScannerData);
    QString cfg;
    whenChooserShown(&search, [&](listDevice* chooser) {
        cfg = kyvCommon::getCfgFilePath();
        click(chooser, "btnClearLastDevice");
        click(chooser, "btnQuit");
    });
    QString info = QStringLiteral("kept");
    QCOMPARE(search.startSeacrh(info), -1);
    QCOMPARE(info, QString());
    QSettings settings(cfg, QSettings::IniFormat);
    QCOMPARE(settings.value("Devices/device1", "missing").toString(), QString());
    QCOMPARE(settings.value("Devices/device2", "missing").toString(), QString());
    QCOMPARE(settings.value("Devices/device3", "missing").toString(), QString());
    QCOMPARE(settings.value("Devices/deviceType").toString(), QStringLiteral("AUTOFIND"));
    QVERIFY(recorder.requests().isEmpty());
}

void tst_searchchooser::chooserClosedOtherwise_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("window manager") << false;
    QTest::newRow("Escape") << true;
}

// Closed by the window manager or with Escape, the chooser ends the search as
// its close button does: no window left and nothing waited for.
void tst_searchchooser::chooserClosedOtherwise()
{
    QFETCH(bool, escape);
    QVERIFY(m_inst->ship(iniWithMode("AUTOFIND")));
    PromptRecorder recorder;
    searchDevice search;
    search.getShowDeivecs({devA, devB});
    QTimer::singleShot(0, &search, &searchDevice::getScannerData);
    QPointer<listDevice> closed;
    bool rescued = false;
    whenChooserShown(&search, [&](listDevice* chooser) {
        closed = chooser;
        if (escape)
            QTest::keyClick(chooser->findChild<QTableView*>(QStringLiteral("tableView")), Qt::Key_Escape);
        else
            chooser->close(); // the close event the window manager sends
        // a search that missed the close is ended by the close button, so the test fails rather than hangs
        QTimer::singleShot(8000, chooser, [chooser, &rescued] {
            rescued = true;
            chooser->on_btnQuit_clicked();
        });
    });
    QString info = QStringLiteral("kept");
    QCOMPARE(search.startSeacrh(info), -1);
    QVERIFY(!rescued);
    QVERIFY(closed.isNull() || !closed->isVisible());
    QVERIFY(recorder.requests().isEmpty());
}

QTEST_MAIN(tst_searchchooser)
#include "tst_searchchooser.moc"
