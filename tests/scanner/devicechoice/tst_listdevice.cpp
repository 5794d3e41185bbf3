// The device list window offscreen: its form and set-up, the frame driven by
// the pointer, DPI scaling, skins and texts, the table filling, the choice,
// the entry of an address by hand, clearing, forgetting and quitting.

#include "common/sharedConstants.h"
#include "common/uiTranslation.h"
#include "customControl/IPAddress.h"
#include "customControl/framelessFrame.h"
#include "devicechoice/listDevice.h"
#include "platform/processRunner.h"
#include "../search/searchfixture.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>
#include <cmath>
#include <spdlog/spdlog.h>

using namespace searchtest;

// Gives the tests a way into the window's own state. shown() hands back a reference, so a test can
// plant entries as well as read them; texts() and clientOptions() return copies, and ipEdit()
// returns the pointer the window holds.
struct listDeviceProbe {
    static QVector<QString>& shown(listDevice& w) { return w.shownDevices; }
    static bool rowClicked(const listDevice& w) { return w.rowClicked; }
    static QStringList texts(const listDevice& w)
    {
        // The order matters: texts_data() lists its expected strings in this same order, so a swap
        // here has to be made there for every language.
        return {w.strAddDeviceFirst, w.strTooManyDevices, w.strIpInvalid, w.strNetworkDown, w.strDeviceExists};
    }
    static QStringList clientOptions(const listDevice& w) { return w.clientOptions; }
    static IPAddress* ipEdit(const listDevice& w) { return w.ipEdit; }
};

namespace {

using Map = QMap<QString, QString>;

// A record is three fields parted by semicolons: type, name, and a path or address. For this one
// the filling rows expect the model to be looked up under the key 0231, which is cut out of the
// path in the third field.
const QString usbFixed = QStringLiteral("scan-winUsb;scan-winUsb;") + defaultWinUsbDevicePath;
const QString netA = QStringLiteral("net;Holmcrest.RUQ-A.0A0B0C0D0E0F;127.0.0.5");
const QString netB = QStringLiteral("net;Holmcrest.RUQ-B.0A0B0C0D0E10;127.0.0.6");

QTableView* table(listDevice& w)
{
    // Widgets are found by object name, so renaming one in the form makes this null and the
    // callers, which use the result unchecked, crash instead of failing a comparison.
    return w.findChild<QTableView*>(QStringLiteral("tableView"));
}

QPushButton* button(listDevice& w, const char* name)
{
    return w.findChild<QPushButton*>(QLatin1String(name));
}

// Display texts of the table's rows; "<none>" for a row without an item.
QStringList rows(listDevice& w)
{
    // Several tests call this as ::rows, because a local variable fetched from the data table
    // under the name rows would hide it.
    auto* model = qobject_cast<QStandardItemModel*>(table(w)->model());
    QStringList out;
    // A standard item model can have rows without items: setting an item at row 2 of an empty
    // model creates rows 0 and 1 with nothing in them. The marker keeps such gaps visible in a
    // comparison.
    for (int r = 0; r < model->rowCount(); ++r)
        out << (model->item(r, 0) ? model->item(r, 0)->text() : QStringLiteral("<none>"));
    return out;
}

// Types an address into the window's entry widget, field by field.
void typeAddress(listDevice& w, const QStringList& parts)
{
    // value(i) gives an empty string past the end of the list, so a short or empty list leaves the
    // remaining fields blank. The clearing is needed because the entry widget is one shared
    // instance and may still hold what an earlier window's test typed.
    for (int i = 0; i < 4; ++i) {
        auto* field = w.findChild<QLineEdit*>(QStringLiteral("txtIP%1").arg(i + 1));
        field->clear();
        QTest::keyClicks(field, parts.value(i));
    }
}

// A mouse event whose position says one thing while the pointer is elsewhere:
// the frame must go by the pointer.
void sendMouse(QWidget* w, QEvent::Type type, const QPoint& pointer, Qt::MouseButton button = Qt::LeftButton)
{
    // The real pointer is moved first and the local position is mapped from the same point, so
    // here pointer and event agree. Tests that need the two to differ build their own event.
    QCursor::setPos(pointer);
    const QPoint local = w->mapFromGlobal(pointer);
    // Follows Qt's convention: a release no longer counts its button among those held, while a
    // move names no button of its own but still reports the held one, which is what makes it a
    // drag.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(pointer),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    // sendEvent delivers at once and leaves the event with the caller, so it can live on the stack
    // and the frame's state can be checked on the next line.
    QApplication::sendEvent(w, &event);
}

} // namespace

// Qt Test runs the private slots in the order declared; a slot ending in _data fills the table for
// the test of the same name. The tests build their own windows, but the program-wide settings, the
// single address entry widget and the folder with the ping script are shared, so whatever a test
// changes there has to be reset or set again by the next.
class tst_listdevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formAndSetUp();
    void dpiObjectRate_data();
    void dpiObjectRate();
    void entryWidgetGivenBack();

    void pressZoneFromPointer_data();
    void pressZoneFromPointer();
    void narrowDragKeepsLastWidth();
    void bottomLeftDragMovesLeftAndBottom();
    void rightButtonNeverDragsOrResizes();
    void maximisedShowsNoResizeCursor();
    void titleDragAndButtons();

    void skins_data();
    void skins();
    void whiteTable_data();
    void whiteTable();
    void selectionBar_data();
    void selectionBar();
    void texts_data();
    void texts();

    void filling_data();
    void filling();
    void splitFailureEmptiesTable();

    void chooseFirstUntilClicked();
    void chooseWithoutRows();
    void addByAddress_data();
    void addByAddress();
    void clearThenChooseAndAdd();
    void forget();
    void forgetWithoutFile();
    void quit_data();
    void quit();

private:
    // Holds the ping script and its "calls" file. The program path set in initTestCase() points
    // into this folder, so it has to live as long as the whole run, not just one test.
    QScopedPointer<QTemporaryDir> m_bin;
};

void tst_listdevice::initTestCase()
{
    spdlog::default_logger()->set_level(spdlog::level::off);
    // The folder of translations comes from a macro set by the build; texts() depends on it being
    // set before a window is made.
    uiTranslation::setDirectory(QStringLiteral(KORVO_QM_DIR));
    m_bin.reset(new QTemporaryDir);
    // A failed check in initTestCase() stops the whole run, so no test goes on to call the
    // system's real ping.
    QVERIFY(writeStandInPing(m_bin->path()));
    platform::processRunner::setProgramPath(QStringLiteral("ping"), m_bin->filePath("ping"));
}

void tst_listdevice::init()
{
    // Runs before each test and again before each row of a data table, so a skin, language or path
    // set by one row does not reach the next.
    resetStartupState();
    // Any value but "no" leaves the table to the skin; whiteTable() and selectionBar() set their
    // own value after this.
    kyvCommon::setUiShowUseQss(QStringLiteral("yes"));
    // addByAddress() compares the whole file with a single expected line, so calls left by an
    // earlier row would make it fail.
    QFile::remove(m_bin->filePath("calls"));
}

void tst_listdevice::cleanup()
{
    // Objects handed to deleteLater() are normally freed by an event loop. Forcing it here frees
    // them between tests, so nothing left over from one test acts during the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_listdevice::formAndSetUp()
{
    kyvCommon::setLogUseSysTempPath(true);
    listDevice w;
    QCOMPARE(w.font().family(), QStringLiteral("Arial"));
    QVERIFY(!w.windowIcon().isNull());
    QCOMPARE(w.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    QVERIFY(w.testAttribute(Qt::WA_TranslucentBackground));
    // Without tracking, Qt reports moves only while a button is held, and the resize cursor could
    // not follow a plain hover. The two inner widgets need it as well as the window, because they
    // lie over it and get the moves first.
    for (QWidget* tracked : {static_cast<QWidget*>(&w), w.findChild<QWidget*>("wi"), w.findChild<QWidget*>("wiTitle")})
        QVERIFY(tracked->hasMouseTracking());
    QCOMPARE(w.findChild<QLabel*>("laVersion")->text(), QStringLiteral("Scanner version:V6.1.61"));
    QCOMPARE(listDeviceProbe::clientOptions(w), QStringList{"yes"});

    auto* grid = qobject_cast<QGridLayout*>(w.findChild<QWidget*>("wi")->layout());
    // The cast gives null when the layout is not a grid; stopping here avoids using it in the loop
    // below.
    QVERIFY(grid);
    QList<int> stretch;
    for (int r = 0; r < grid->rowCount(); ++r)
        stretch << grid->rowStretch(r);
    // Comparing whole lists also fixes the number of rows at six. Row 3 takes 12 of the 17 shares
    // of spare height.
    QCOMPARE(stretch, (QList<int>{1, 1, 1, 12, 1, 1}));

    // Row 4: the entry widget, the spacer, the button.
    auto* row = w.findChild<QHBoxLayout*>("horizontalLayout_ip");
    // A failed comparison leaves the test, so the count also guards the item lookups that follow,
    // which would be null past the end.
    QCOMPARE(row->count(), 3);
    QCOMPARE(row->itemAt(0)->widget(), listDeviceProbe::ipEdit(w));
    QVERIFY(row->itemAt(1)->spacerItem());
    QCOMPARE(row->itemAt(1)->spacerItem()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(row->itemAt(2)->widget(), button(w, "btnNewIp"));
    QCOMPARE(button(w, "btnNewIp")->sizePolicy().horizontalStretch(), 1);
    QCOMPARE(listDeviceProbe::ipEdit(w)->sizePolicy().verticalStretch(), 1);

    for (const char* name : {"btnMin", "btnMax", "btnQuit"})
        QCOMPARE(button(w, name)->maximumSize(), QSize(25, 25));
    QCOMPARE(button(w, "btnChoose")->font().pointSize(), 9);
    // Without a focus policy a click on the button leaves the keyboard focus where it was, for
    // example in the table.
    QCOMPARE(button(w, "btnChoose")->focusPolicy(), Qt::NoFocus);
    QCOMPARE(button(w, "btnNewIp")->font().pointSize(), 10);
    QVERIFY(table(w)->horizontalHeader()->isHidden() && table(w)->verticalHeader()->isHidden());
    QCOMPARE(table(w)->editTriggers(), QAbstractItemView::NoEditTriggers);

    // The form's 548 x 722 scaled by the screen's DPI rate.
    const double rate = listDevice::dpiObjectRate(framelessFrame::firstScreenDpi());
    // The casts cut the fraction off rather than round: at 96 DPI the rate is 96 / 90, so 548
    // becomes 584.53 and then 584, and 722 becomes 770.13 and then 770.
    QCOMPARE(w.size(), QSize(int(548 * rate), int(722 * rate)));
}

void tst_listdevice::dpiObjectRate_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("rate");
    // The rate is the DPI divided by a base chosen by range. 96 and 105 share the base 90, 120 and
    // 130 share 125, so within a range the rate grows with the DPI and drops again where the next
    // base takes over: 105 gives 1.17, 120 gives 0.96.
    QTest::newRow("96") << 96.0 << 96.0 / 90;
    QTest::newRow("105 stays low") << 105.0 << 105.0 / 90;
    QTest::newRow("120") << 120.0 << 0.96;
    QTest::newRow("130 stays low") << 130.0 << 130.0 / 125;
    QTest::newRow("144") << 144.0 << 144.0 / 135;
    QTest::newRow("180") << 180.0 << 180.0 / 155;
    QTest::newRow("192") << 192.0 << 192.0 / 175;
    QTest::newRow("206") << 206.0 << 206.0 / 210;
    // A negative DPI gets the same base as 206, the last one, and so yields a small negative rate,
    // about -0.048, rather than an error.
    QTest::newRow("negative") << -10.0 << -10.0 / 210;
}

void tst_listdevice::dpiObjectRate()
{
    QFETCH(double, dpi);
    QFETCH(double, rate);
    // QCOMPARE on doubles allows a tiny relative difference, so the quotients need not match to
    // the last bit.
    QCOMPARE(listDevice::dpiObjectRate(dpi), rate);
}

// The single entry widget outlives every window that lays it out.
void tst_listdevice::entryWidgetGivenBack()
{
    // A QPointer turns null when its object is deleted, which is how the check after the delete
    // can tell whether the window took the widget down with it.
    QPointer<IPAddress> ip = IPAddress::Instance();
    auto* first = new listDevice;
    QCOMPARE(listDeviceProbe::ipEdit(*first), ip.data());
    QVERIFY(first->isAncestorOf(ip));
    // Deleting a widget deletes its children, so the window has to detach the entry widget before
    // its own children go. Otherwise the shared instance would be gone and the next window would
    // lay out a dangling pointer.
    delete first;
    QVERIFY(ip);
    QCOMPARE(ip->parent(), nullptr);
    QVERIFY(ip->isHidden());

    // A second window has to take in the very same instance, not a fresh one.
    listDevice second;
    QVERIFY(second.isAncestorOf(ip));
    QCOMPARE(IPAddress::Instance(), ip.data());
}

void tst_listdevice::pressZoneFromPointer_data()
{
    // A zone is two digits: the tens give the row, 1 top to 3 bottom, the units give the column, 1
    // left to 3 right, so 22 is the inside. The bands are ten pixels wide: in a width of 400, x 9
    // is still left and x 10 inside, x 390 inside and x 391 right.
    QTest::addColumn<QPoint>("pointer"); // in a 400 x 500 window
    QTest::addColumn<int>("zone");
    QTest::newRow("x 9: left band") << QPoint(9, 250) << 21;
    QTest::newRow("x 10: inside") << QPoint(10, 250) << 22;
    QTest::newRow("x 391: right band") << QPoint(391, 250) << 23;
    QTest::newRow("x 390: inside") << QPoint(390, 250) << 22;
    QTest::newRow("y 491: bottom band") << QPoint(200, 491) << 32;
    QTest::newRow("top-left corner") << QPoint(2, 2) << 11;
    QTest::newRow("bottom-right corner") << QPoint(398, 498) << 33;
}

void tst_listdevice::pressZoneFromPointer()
{
    QFETCH(QPoint, pointer);
    QFETCH(int, zone);
    listDevice w;
    // The pointer positions in the table assume this size; the window would otherwise start at its
    // DPI-scaled one.
    w.setGeometry(100, 100, 400, 500);
    QCOMPARE(w.hitTestEdge(pointer), zone);
    // The press event itself lands in the middle; the pointer decides.
    QCursor::setPos(w.mapToGlobal(pointer));
    // Taken by the event's own position, each press would be in zone 22, so the rows at an edge
    // fail if the frame stops asking for the pointer.
    const QPoint middle(200, 250);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(middle), QPointF(w.mapToGlobal(middle)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QCOMPARE(w.frame()->zone(), zone);
    QCOMPARE(w.frame()->isResizing(), zone != 22);
    // The geometry at the press is kept because the later moves are worked out from it.
    QCOMPARE(w.frame()->pressGeometry(), QRect(100, 100, 400, 500));
}

// A resize step that would leave the window narrower than 200 px changes
// nothing; each step starts again from the press.
void tst_listdevice::narrowDragKeepsLastWidth()
{
    listDevice w;
    w.setGeometry(100, 100, 400, 500);
    // x 396 lies in the right band, so the drag changes the width alone.
    const QPoint press = w.mapToGlobal(QPoint(396, 250));
    sendMouse(&w, QEvent::MouseButtonPress, press);
    QCOMPARE(w.frame()->zone(), 23);
    sendMouse(&w, QEvent::MouseMove, press + QPoint(-190, 0));
    QCOMPARE(w.width(), 210);
    // The first move gave 400 - 190 = 210. This one would give 199, below the limit, and is
    // dropped whole instead of being cut to 200, so the width stays 210.
    sendMouse(&w, QEvent::MouseMove, press + QPoint(-201, 0)); // 199 wide
    QCOMPARE(w.width(), 210);
    // Exactly 200 is accepted. Since the step is measured from the press and not from the previous
    // move, the dropped one has left nothing to make up for.
    sendMouse(&w, QEvent::MouseMove, press + QPoint(-200, 0)); // 200 wide
    QCOMPARE(w.width(), 200);
    sendMouse(&w, QEvent::MouseButtonRelease, press + QPoint(-200, 0));
    QVERIFY(!w.frame()->isResizing());
    // The arrow comes back on release although the pointer is still over the edge: 396 - 200 = 196
    // in a window now 200 wide.
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
}

void tst_listdevice::bottomLeftDragMovesLeftAndBottom()
{
    listDevice w;
    w.setGeometry(100, 100, 400, 500);
    const QPoint press = w.mapToGlobal(QPoint(3, 496));
    sendMouse(&w, QEvent::MouseButtonPress, press);
    QCOMPARE(w.frame()->zone(), 31);
    sendMouse(&w, QEvent::MouseMove, press + QPoint(-20, 30));
    // The left edge follows to 100 - 20 = 80 while the top stays. QRect's bottom right corner is
    // inclusive, so the right edge is 499, not 500, and the bottom goes from 599 to 599 + 30 =
    // 629.
    QCOMPARE(w.geometry(), QRect(QPoint(80, 100), QPoint(499, 629)));
    QCOMPARE(w.cursor().shape(), Qt::SizeBDiagCursor);
}

void tst_listdevice::rightButtonNeverDragsOrResizes()
{
    listDevice w;
    w.setGeometry(100, 100, 400, 500);
    const QRect title = w.findChild<QWidget*>("wiTitle")->geometry();
    // One point in the left band, where a left press would resize, and one in the title bar, where
    // it would drag.
    for (const QPoint& at : {QPoint(3, 250), title.center()}) {
        const QPoint global = w.mapToGlobal(at);
        sendMouse(&w, QEvent::MouseButtonPress, global, Qt::RightButton);
        QVERIFY(!w.frame()->isResizing());
        QVERIFY(!w.frame()->isDragging());
        // The press position and the title's rectangle are recorded for the right button too; it
        // is just the drag and the resize that it does not start.
        QCOMPARE(w.frame()->pressGlobalPos(), global);
        QCOMPARE(w.frame()->titleRect(), title);
        sendMouse(&w, QEvent::MouseMove, global + QPoint(-30, 20), Qt::RightButton);
        QCOMPARE(w.geometry(), QRect(100, 100, 400, 500));
        sendMouse(&w, QEvent::MouseButtonRelease, global + QPoint(-30, 20), Qt::RightButton);
    }
    QCOMPARE(w.frame()->zone(), 22);
}

void tst_listdevice::maximisedShowsNoResizeCursor()
{
    listDevice w;
    w.setGeometry(100, 100, 400, 500);
    // The hover cursor follows the pointer, not the event's position.
    const QPoint middle(200, 250);
    // The same event is sent twice, unchanged, while the pointer moves between the sends. Any
    // change of cursor must therefore come from the pointer.
    QMouseEvent move(QEvent::MouseMove, QPointF(middle), QPointF(w.mapToGlobal(middle)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCursor::setPos(w.mapToGlobal(QPoint(396, 250)));
    QApplication::sendEvent(&w, &move);
    QCOMPARE(w.cursor().shape(), Qt::SizeHorCursor);
    QCursor::setPos(w.mapToGlobal(middle));
    QApplication::sendEvent(&w, &move);
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    w.setWindowState(Qt::WindowMaximized);
    // Three pixels from the right edge is well inside the resize band of a normal window;
    // maximised, the band must have no effect.
    sendMouse(&w, QEvent::MouseMove, w.mapToGlobal(QPoint(w.width() - 3, 250)));
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
}

void tst_listdevice::titleDragAndButtons()
{
    listDevice w;
    w.setGeometry(100, 100, 400, 500);
    w.show();
    // A shown window is needed for the later changes of state, and the point is taken from the
    // title bar's present place.
    const QPoint inTitle = w.mapToGlobal(w.findChild<QWidget*>("wiTitle")->geometry().center());
    sendMouse(&w, QEvent::MouseButtonPress, inTitle);
    QVERIFY(w.frame()->isDragging());
    sendMouse(&w, QEvent::MouseMove, inTitle + QPoint(25, 15));
    // Moved by (25, 15) from its start at (100, 100).
    QCOMPARE(w.pos(), QPoint(125, 115));
    sendMouse(&w, QEvent::MouseButtonRelease, inTitle + QPoint(25, 15));

    // Worked out anew because the drag has moved the window; the old point need no longer be the
    // middle of the title.
    const QPoint title = w.mapToGlobal(w.findChild<QWidget*>("wiTitle")->geometry().center());
    sendMouse(&w, QEvent::MouseButtonPress, title);
    sendMouse(&w, QEvent::MouseButtonRelease, title);
    // Follows the order in which Qt reports a double click, with a full press and release ahead of
    // it, so the first click must not leave a drag running that would get in the way.
    sendMouse(&w, QEvent::MouseButtonDblClick, title);
    QCOMPARE(w.windowState(), Qt::WindowStates(Qt::WindowMaximized));
    // The button works as a toggle: maximised by the double click, the window returns to its
    // normal state.
    button(w, "btnMax")->click();
    QCOMPARE(w.windowState(), Qt::WindowStates(Qt::WindowNoState));
    button(w, "btnMin")->click();
    QCOMPARE(w.windowState(), Qt::WindowStates(Qt::WindowMinimized));
}

void tst_listdevice::skins_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // Shared by the blue and the red skin, and expected to be missing from the third, where it
    // stands in the absent list.
    const QString hover = QStringLiteral("#btnQuit:hover,#btnMax:hover,#btnMin:hover{background-color:rgb(179, 200, 192);}");
    // The absent entries catch a mixed sheet: the path prefix of the other skin's pictures must
    // not turn up anywhere.
    QTest::newRow("blue") << 0
                          << QStringList{"#wi{background:#F0F2F4;border-radius:10px;}", ":/ui/blue/scanner.png",
                                         ":/ui/blue/min.png", hover,
                                         "selection-background-color:rgb(29, 137, 239)"}
                          << QStringList{":/ui/red/", "::item:hover"};
    QTest::newRow("red") << 1
                         << QStringList{"#wi{border-image:url(:/ui/red/new/listDeviceUi.png);border-radius:10px;}",
                                        "#wiTitle{background-color:rgb(241, 84, 53);", ":/ui/red/quit.png", hover,
                                        "#tableView::item:hover:!selected{background-color:white;}",
                                        "#laVersion{color:rgb(226, 41, 17);}"}
                         << QStringList{":/ui/blue/", "#F0F2F4"};
    // This skin mixes the two: the plain background of the blue one with the pictures of the red
    // one, so neither the red background picture nor a blue path may appear.
    QTest::newRow("red without logo") << 2
                                      << QStringList{"#wi{background:#F0F2F4;border-radius:10px;}",
                                                     ":/ui/red/max.png", "stop:0 #FC714D, stop:1 #DF202A"}
                                      << QStringList{"listDeviceUi.png", hover, ":/ui/blue/"};
}

void tst_listdevice::skins()
{
    QFETCH(int, skin);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    kyvCommon::setUiSkinType(skin);
    auto* frameIP = IPAddress::Instance()->findChild<QFrame*>("frameIP");
    // The entry widget outlives the windows, so a blue style from an earlier row would still be on
    // it and make the red rows fail. It is set back before the window is made, as the window does
    // the restyling while it is constructed.
    frameIP->setStyleSheet(QStringLiteral("QFrame#frameIP{}"));
    listDevice w;
    QCOMPARE(w.styleSheet(), listDevice::skinStyleSheet(skin));
    // The rules sit on the window alone. A sheet on the inner widget would take precedence over
    // them.
    QCOMPARE(w.findChild<QWidget*>("wi")->styleSheet(), QString());
    for (const QString& rule : present)
        QVERIFY2(w.styleSheet().contains(rule), qPrintable(rule));
    for (const QString& rule : absent)
        QVERIFY2(!w.styleSheet().contains(rule), qPrintable(rule));
    // The blue skin restyles the entry widget too.
    QCOMPARE(frameIP->styleSheet().contains("color:rgb(29, 137, 239)"), skin == 0);
}

void tst_listdevice::whiteTable_data()
{
    QTest::addColumn<QString>("useQss");
    QTest::addColumn<bool>("white");
    // "no" is matched without regard to case; anything else, the empty string included, leaves the
    // table without a sheet of its own.
    QTest::newRow("no") << "no" << true;
    QTest::newRow("No") << "No" << true;
    QTest::newRow("NO") << "NO" << true;
    QTest::newRow("yes") << "yes" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_listdevice::whiteTable()
{
    QFETCH(QString, useQss);
    QFETCH(bool, white);
    kyvCommon::setUiShowUseQss(useQss);
    listDevice w;
    QCOMPARE(table(w)->styleSheet(), white ? listDevice::whiteTableStyleSheet() : QString());
    // The white table comes on top of the skin, not in its place. The expected skin is 0, as
    // nothing in this test chooses another.
    QCOMPARE(w.styleSheet(), listDevice::skinStyleSheet(0)); // the skin's rules as well
}

void tst_listdevice::selectionBar_data()
{
    // With "no" the table's own sheet decides the colour, whatever the skin, so the last three
    // rows expect the same bar.
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("useQss");
    QTest::addColumn<QColor>("bar");
    const QColor plain(142, 169, 219); // the plain table's, every skin
    QTest::newRow("blue") << 0 << "yes" << QColor(29, 137, 239);
    QTest::newRow("red") << 1 << "yes" << QColor(226, 41, 17);
    QTest::newRow("red without logo") << 2 << "yes" << QColor(226, 41, 17);
    QTest::newRow("blue, plain") << 0 << "no" << plain;
    QTest::newRow("red, plain") << 1 << "no" << plain;
    QTest::newRow("red without logo, plain") << 2 << "no" << plain;
}

// The chosen row is drawn on a bar of the skin's colour, unlike the other
// rows, with its text readable on it.
void tst_listdevice::selectionBar()
{
    QFETCH(int, skin);
    QFETCH(QString, useQss);
    QFETCH(QColor, bar);
    kyvCommon::setUiSkinType(skin);
    kyvCommon::setUiShowUseQss(useQss);
    listDevice w;
    // getDevicesToShow() changes the list it is given, dropping repeats, so a variable is passed
    // rather than a temporary.
    QVector<QString> list{netA, netB};
    Map map;
    QVERIFY(w.getDevicesToShow(list, map));
    QTableView* view = table(w);
    view->selectRow(0);
    // The window is never shown here, so its layout may not have run yet. Activating it first
    // gives the cells their final places before the picture is taken and measured.
    if (w.layout())
        w.layout()->activate();
    const QImage shot = w.grab().toImage();
    // The colour most of a row's cell is drawn in.
    const auto ground = [&](int row) {
        // visualRect() counts from the table's viewport while the picture covers the whole window,
        // hence the mapping. The margins of a pixel or two keep borders and grid lines out of the
        // count.
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        const QRect onShot(view->viewport()->mapTo(&w, cell.topLeft()), cell.size());
        QHash<QRgb, int> counts;
        for (int y = onShot.top() + 2; y < onShot.bottom() - 1; ++y)
            for (int x = onShot.left() + 2; x < onShot.right() - 1; ++x)
                ++counts[shot.pixel(x, y)];
        // value() gives 0 for a colour that was not counted, so the first colour found replaces
        // this start value. The text and its smoothed edges cover fewer pixels than the ground and
        // lose the count.
        QRgb most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(most))
                most = it.key();
        return QColor(most);
    };
    const QColor chosen = ground(0);
    // Comparing names instead of colours ignores how the colour is stored and prints both in
    // #rrggbb form when they differ.
    QCOMPARE(chosen.name(), bar.name());
    QVERIFY2(ground(1) != chosen, qPrintable(ground(1).name()));
    // Contrast of the chosen row's text on the bar (relative luminance).
    const auto luminance = [](const QColor& c) {
        // The usual formula for relative luminance: each channel is made linear, then weighted,
        // with green counting most.
        const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    // The inactive group is the right one because a window that was never shown is not the active
    // one.
    const QColor text = view->palette().color(QPalette::Inactive, QPalette::HighlightedText);
    // The lighter over the darker, each raised by 0.05, so black on white gives 1.05 / 0.05 = 21.
    // White text would reach about 3.6 on the blue bar and 2.4 on the plain one, both above the
    // limit of 2.
    const double a = luminance(text) + 0.05, b = luminance(chosen) + 0.05;
    QVERIFY2(std::max(a, b) / std::min(a, b) >= 2.0, qPrintable(text.name() + QStringLiteral(" on ") + chosen.name()));
}

void tst_listdevice::texts_data()
{
    QTest::addColumn<QString>("language");
    // In the order of listDeviceProbe::texts(): nothing to choose, too many, bad address, no
    // answer, already listed.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("captions"); // title, Choose, Find, add by hand
    QTest::newRow("english") << "english"
                             << QStringList{"please manual add net device", "device too much",
                                            "ip is illegal Please re-enter the printer IP",
                                            "Network not working, please check the network",
                                            "The device already exists and does not need to be added"}
                             << QStringList{"Device list", "Choose (first device by default)", "Find devices",
                                            "Add IP manually"};
    QTest::newRow("russian") << "russian"
                             << QStringList{"Добавьте сетевое устройство вручную", "Слишком много оборудования",
                                            "IP адрес неправильный. Введите IP принтера заново",
                                            "Сеть не работает, проверьте сеть",
                                            "Устройство уже существует, не нужно добавлять"}
                             << QStringList{"Список устройств", "Выбрать (по умолчанию первое)", "Найти устройства",
                                            "Добавить IP вручную"};
    // Kept in variables because Chinese is also what an unknown language falls back to.
    const QStringList chinese{"请先手动添加网络设备", "设备太多", "ip不合法、请重新输入打印机ip", "网络不通、请检查网络",
                              "设备已存在、无需添加"};
    const QStringList chineseCaptions{"设备列表", "选定(默认第一个设备)", "查找设备", "手动新增Ip"};
    QTest::newRow("chinese") << "chinese" << chinese << chineseCaptions;
    // The language name is matched exactly; a capital letter is enough to end up with the
    // fallback.
    QTest::newRow("English is not english") << "English" << chinese << chineseCaptions;
}

void tst_listdevice::texts()
{
    QFETCH(QString, language);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, captions);
    // Set before the window is made, because the texts are read from it straight after
    // construction.
    kyvCommon::setLanguage(language);
    listDevice w;
    QCOMPARE(listDeviceProbe::texts(w), texts);
    QCOMPARE((QStringList{w.findChild<QLabel*>("laTitleTxt")->text(), button(w, "btnChoose")->text(),
                          button(w, "btnFindDevice")->text(), button(w, "btnNewIp")->text()}),
             captions);
    QCOMPARE(w.findChild<QLabel*>("laVersion")->text(), QStringLiteral("Scanner version:V6.1.61"));
}

void tst_listdevice::filling_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<Map>("map");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("kept"); // the caller's list afterwards, and shownDevices

    const QString netA2 = QStringLiteral("net;holmcrest.RUQ-A.0A0B0C0D0E0F;127.0.0.5");
    const QString jiv = QStringLiteral("linuxUsbJiv;Holmcrest RUQ;206d&0275");
    // Repeats are found by comparing whole strings, and the first of each stays where it was, so
    // the five entries shrink to two in their old order. The caller's list is cut down as well as
    // the window's.
    QTest::newRow("repeats dropped, first stays")
        << QStringList{netA, netB, netA, netB, netA} << Map() << QStringList{"RUQ-A 127.0.0.5", "RUQ-B 127.0.0.6"}
        << QStringList{netA, netB};
    // The two differ in one letter's case, which is enough to count as different, even though
    // their rows then read the same.
    QTest::newRow("case-differing strings kept")
        << QStringList{netA, netA2} << Map() << QStringList{"RUQ-A 127.0.0.5", "RUQ-A 127.0.0.5"}
        << QStringList{netA, netA2};
    QTest::newRow("fixed-path USB") << QStringList{usbFixed} << Map{{"0231", "M1"}} << QStringList{"scan-winUsb M1"}
                                    << QStringList{usbFixed};
    // A key missing from the map is no failure: the row keeps the name and the space after it,
    // with no model.
    QTest::newRow("USB key not in the table") << QStringList{usbFixed} << Map{{"0275", "M2"}}
                                              << QStringList{"scan-winUsb "} << QStringList{usbFixed};
    // A model containing "vk" in any mix of case is left out of the row, just as if the key had
    // not been found. The record stays in the list.
    QTest::newRow("vk anywhere, any case") << QStringList{usbFixed} << Map{{"0231", "RUQ-vK5"}}
                                           << QStringList{"scan-winUsb "} << QStringList{usbFixed};
    // Here the key is the part after the ampersand: 206d&0275 is looked up as 0275.
    QTest::newRow("linuxUsbJiv") << QStringList{jiv} << Map{{"0275", "M2"}} << QStringList{"Holmcrest RUQ M2"}
                                 << QStringList{jiv};
    QTest::newRow("Vl on linuxUsbJiv") << QStringList{jiv} << Map{{"0275", "xVl2"}} << QStringList{"Holmcrest RUQ "}
                                       << QStringList{jiv};
    // With three parts the second is shown; with two, the first is, so "Holmcrest.M1" appears as
    // "Holmcrest".
    QTest::newRow("net name with one dot") << QStringList{"net;Holmcrest.M1;192.168.1.5"} << Map()
                                           << QStringList{"Holmcrest 192.168.1.5"}
                                           << QStringList{"net;Holmcrest.M1;192.168.1.5"};
    // Leaving out "vl" models concerns the names looked up for USB devices, not those a net record
    // brings along.
    QTest::newRow("net name of VL is kept") << QStringList{"net;Holmcrest.VL7.xxx;192.168.1.20"} << Map()
                                            << QStringList{"VL7 192.168.1.20"}
                                            << QStringList{"net;Holmcrest.VL7.xxx;192.168.1.20"};
    // U+202E turns the direction of the text after it and could make a row read differently from
    // its record. It is dropped from the display alone; the record keeps it.
    const QString turned = QStringLiteral("net;Holmcrest.RUQ") + QChar(0x202e) + QStringLiteral("A.xxx;127.0.0.9");
    QTest::newRow("name with a direction override, left out")
        << QStringList{turned} << Map() << QStringList{"RUQA 127.0.0.9"} << QStringList{turned};
    // An unknown type gets no item but still uses up its row number. Row and record numbers must
    // stay equal, as the choice uses the row to find the record.
    QTest::newRow("unknown type in the middle")
        << QStringList{netA, "bluetooth;x;y", netB} << Map()
        << QStringList{"RUQ-A 127.0.0.5", "<none>", "RUQ-B 127.0.0.6"} << QStringList{netA, "bluetooth;x;y", netB};
    // With no later item to extend the model, the unknown record gets no row at all: one row, two
    // records.
    QTest::newRow("unknown type last") << QStringList{netA, "bluetooth;x;y"} << Map()
                                       << QStringList{"RUQ-A 127.0.0.5"} << QStringList{netA, "bluetooth;x;y"};
    QTest::newRow("empty list") << QStringList() << Map() << QStringList() << QStringList();
}

void tst_listdevice::filling()
{
    QFETCH(QStringList, devices);
    QFETCH(Map, map);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, kept);

    listDevice w;
    // Planted so that a filling which added to the old records instead of replacing them would be
    // noticed.
    listDeviceProbe::shown(w) = {QStringLiteral("stale")};
    QVector<QString> list = devices.toVector();
    const Map before = map;
    QVERIFY(w.getDevicesToShow(list, map));
    QCOMPARE(list, kept.toVector());
    QCOMPARE(::rows(w), rows);
    QCOMPARE(listDeviceProbe::shown(w), kept.toVector());
    // The caller's table of product names must come back as it went in.
    QCOMPARE(map, before);
    // An empty table has no first index to compare with, so the check is left out for the empty
    // list. The button becomes the default one in either case.
    if (!rows.isEmpty())
        QCOMPARE(table(w)->currentIndex(), table(w)->model()->index(0, 0));
    QVERIFY(button(w, "btnChoose")->isDefault());
}

// No row outlives its string: a split failure leaves an empty table.
void tst_listdevice::splitFailureEmptiesTable()
{
    listDevice w;
    // One way to fail for each split: a net record with two fields, a path without the #
    // separator, a path whose device part has no second half after an ampersand, and an id without
    // one.
    for (const QString& bad : {QStringLiteral("net;127.0.0.7"), QStringLiteral("scan-winUsb;scan-winUsb;nohash"),
                               QStringLiteral("scan-winUsb;scan-winUsb;\\\\?\\usb#vid_206d#1"),
                               QStringLiteral("linuxUsbJiv;name;206d")}) {
        // The bad string stands between two good ones, so rows made before the failure have to be
        // taken out again, not just the later ones left off.
        QVector<QString> list{netA, bad, netB};
        QVERIFY2(!w.getDevicesToShow(list, Map()), qPrintable(bad));
        QCOMPARE(::rows(w), QStringList());
        QVERIFY(listDeviceProbe::shown(w).isEmpty());
        QVERIFY(!button(w, "btnChoose")->isDefault());
    }
    // With no records left, Choose has nothing to send.
    QSignalSpy chosen(&w, &listDevice::sendSelectDevice);
    PromptRecorder recorder;
    button(w, "btnChoose")->click();
    QCOMPARE(chosen.count(), 0);
}

void tst_listdevice::chooseFirstUntilClicked()
{
    listDevice w;
    w.show();
    QVector<QString> list{netA, netB};
    QVERIFY(w.getDevicesToShow(list, Map()));
    QSignalSpy chosen(&w, &listDevice::sendSelectDevice);

    // The keyboard moved to row 1, nothing clicked: the first record, the current name.
    table(w)->setCurrentIndex(table(w)->model()->index(1, 0));
    // Until a row has been clicked, the record comes from the first entry while the name comes
    // from the current row, so the two arguments can belong to different devices.
    button(w, "btnChoose")->click();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0), (QVariantList{netA, QStringLiteral("RUQ-B 127.0.0.6")}));
    QVERIFY(w.isHidden());

    // A click makes the current row's record the one.
    w.show();
    const QModelIndex second = table(w)->model()->index(1, 0);
    // Item views take mouse events on their viewport, and visualRect() uses its coordinates. The
    // window was hidden by the first choice and had to be shown again for the click to land.
    QTest::mouseClick(table(w)->viewport(), Qt::LeftButton, {}, table(w)->visualRect(second).center());
    QVERIFY(listDeviceProbe::rowClicked(w));
    button(w, "btnChoose")->click();
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(chosen.at(1), (QVariantList{netB, QStringLiteral("RUQ-B 127.0.0.6")}));
}

void tst_listdevice::chooseWithoutRows()
{
    PromptRecorder recorder;
    listDevice w;
    QSignalSpy chosen(&w, &listDevice::sendSelectDevice);
    button(w, "btnChoose")->click(); // never filled
    QCOMPARE(recorder.shown(), QStringList{"[warn] please manual add net device"});
    QCOMPARE(recorder.requests().first().icon, QMessageBox::Warning);

    // Filled with nothing, no row was ever set: the same box.
    QVector<QString> none;
    // Filling with an empty list succeeds, yet it leaves the window in the same state for Choose
    // as if it had not been filled.
    QVERIFY(w.getDevicesToShow(none, Map()));
    button(w, "btnChoose")->click();
    QCOMPARE(recorder.requests().size(), 2);
    QCOMPARE(chosen.count(), 0);
    // Filled, then cleared: nothing at all.
    QVector<QString> one{netA};
    QVERIFY(w.getDevicesToShow(one, Map()));
    // Clearing empties the table but keeps the records, so Choose no longer takes the window for
    // unfilled: the prompt count stays at 2, and nothing is sent since no row shows a record.
    button(w, "btnClearDevice")->click();
    button(w, "btnChoose")->click();
    QCOMPARE(recorder.requests().size(), 2);
    QCOMPARE(chosen.count(), 0);
}

void tst_listdevice::addByAddress_data()
{
    QTest::addColumn<int>("listed");       // records already listed: 10.0.0.1 ...
    QTest::addColumn<QString>("extra");    // one more listed record, when given
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("prompt");   // the box shown, empty when added
    QTest::addColumn<bool>("pinged");
    QTest::addColumn<QString>("address");  // pinged and recorded, when added

    // Shared by the rows refused for their form alone; these must not reach the ping.
    const QString invalid = QStringLiteral("[warn] ip is illegal Please re-enter the printer IP");
    QTest::newRow("empty field") << 1 << "" << QStringList{"127", "0", "0", ""} << invalid << false << "";
    QTest::newRow("nothing typed") << 1 << "" << QStringList() << invalid << false << "";
    // the local machine and the general broadcast are no device's address
    QTest::newRow("0.0.0.0") << 1 << "" << QStringList{"0", "0", "0", "0"} << invalid << false << "";
    QTest::newRow("0.0.0.0 with zeros") << 1 << "" << QStringList{"00", "0", "0", "00"} << invalid << false << "";
    QTest::newRow("255.255.255.255") << 1 << "" << QStringList{"255", "255", "255", "255"} << invalid << false << "";
    // a leading zero is decimal, as everywhere: pinged and recorded plainly
    QTest::newRow("leading zeros") << 1 << "" << QStringList{"127", "000", "000", "009"} << "" << true
                                   << "127.0.0.9";
    // Read as octal, 09 would be no number at all; it has to be taken as 9.
    QTest::newRow("two-digit leading zero") << 1 << "" << QStringList{"127", "0", "0", "09"} << "" << true
                                            << "127.0.0.9";
    QTest::newRow("leading zeros of a listed address") << 1 << "net;Holmcrest.M1.xxx;127.0.0.9"
                                                       << QStringList{"127", "0", "00", "009"}
                                                       << "[warn] 127.0.0.9 The device already exists and does not "
                                                          "need to be added"
                                                       << false << "";
    QTest::newRow("listed exactly") << 1 << "net;Holmcrest.M1.xxx;127.0.0.9" << QStringList{"127", "0", "0", "9"}
                                    << "[warn] 127.0.0.9 The device already exists and does not need to be added"
                                    << false << "";
    QTest::newRow("a longer address listed") << 1 << "net;Holmcrest.M1.xxx;127.0.0.90"
                                             << QStringList{"127", "0", "0", "9"} << "" << true << "127.0.0.9";
    QTest::newRow("no answer") << 1 << "" << QStringList{"127", "0", "0", "8"}
                               << "[warn] 127.0.0.8 Network not working, please check the network" << true << "";
    QTest::newRow("30 listed: one more") << 30 << "" << QStringList{"127", "0", "0", "9"} << "" << true << "127.0.0.9";
    // The limit is checked after the ping, which is why a call is expected even though the device
    // is refused. Thirty records still take one more, making 31; from 31 on there is no room.
    QTest::newRow("31 listed: too many") << 31 << "" << QStringList{"127", "0", "0", "9"} << "[warn] device too much"
                                         << true << "";
    QTest::newRow("empty list") << 0 << "" << QStringList{"127", "0", "0", "9"} << "" << true << "127.0.0.9";
}

void tst_listdevice::addByAddress()
{
    QFETCH(int, listed);
    QFETCH(QString, extra);
    QFETCH(QStringList, typed);
    QFETCH(QString, prompt);
    QFETCH(bool, pinged);
    QFETCH(QString, address);

    PromptRecorder recorder;
    listDevice w;
    QVector<QString> list;
    // The listed addresses start with 10, so they can neither equal a typed one nor match the
    // search for "127.0.0." among the calls.
    for (int i = 1; i <= listed; ++i)
        list << QStringLiteral("net;Holmcrest.M1.xxx;10.0.0.%1").arg(i);
    if (!extra.isEmpty())
        list << extra;
    QVERIFY(w.getDevicesToShow(list, Map()));
    // Taken after the filling, as that may shorten the list.
    const int n = list.size();
    QSignalSpy added(&w, &listDevice::sendShowDevices);
    typeAddress(w, typed);
    button(w, "btnNewIp")->click();
    // The ping runs on while the window stays responsive, so the result comes later. The wait ends
    // with whichever comes first, the signal or a prompt, and gives up after Qt Test's default
    // time.
    QTRY_VERIFY(added.count() + recorder.requests().size() > 0);

    // Bad and already listed addresses are turned away before the ping, the others after it.
    QCOMPARE(readFile(m_bin->filePath("calls")).contains("127.0.0."), pinged);
    if (!prompt.isEmpty()) {
        QCOMPARE(recorder.shown(), QStringList{prompt});
        QCOMPARE(recorder.requests().first().icon, QMessageBox::Information);
        QCOMPARE(added.count(), 0);
        // A refused address must leave both the records and the rows as they were.
        QCOMPARE(listDeviceProbe::shown(w).size(), n);
        QCOMPARE(::rows(w).size(), n);
        return;
    }
    // the ping and the record take the address in its plain form
    QCOMPARE(readFile(m_bin->filePath("calls")), "-c 2 -W 1 " + address.toLatin1() + "\n");
    // An address typed by hand brings no device name, so the record is filled up with a fixed one.
    const QString record = QStringLiteral("net;XXX.RUQ-XXX.XXX;") + address;
    QVERIFY(recorder.requests().isEmpty());
    QCOMPARE(listDeviceProbe::shown(w).size(), n + 1);
    QCOMPARE(listDeviceProbe::shown(w).last(), record);
    // Unlike the rows from getDevicesToShow(), the added row shows the raw record, not the short
    // name with the address.
    QCOMPARE(::rows(w).value(n), record);
    QCOMPARE(added.count(), 1);
    // The signal carries the full list with the new record at its end, not just the addition.
    QCOMPARE(added.at(0).at(0).value<QVector<QString>>(), listDeviceProbe::shown(w));
    // The new row is not made current.
    QCOMPARE(table(w)->currentIndex().row(), n > 0 ? 0 : -1);
    // The button must be usable again once the ping has been dealt with, or a second address could
    // not be added.
    QVERIFY(button(w, "btnNewIp")->isEnabled());
}

// After Clear the records stay behind the emptied table: Choose sends nothing,
// a listed address is still refused, a new one lands at the row after them.
void tst_listdevice::clearThenChooseAndAdd()
{
    PromptRecorder recorder;
    listDevice w;
    QVector<QString> list{netA, netB};
    QVERIFY(w.getDevicesToShow(list, Map()));
    QSignalSpy chosen(&w, &listDevice::sendSelectDevice);
    QSignalSpy added(&w, &listDevice::sendShowDevices);
    button(w, "btnClearDevice")->click();
    QCOMPARE(::rows(w), QStringList());
    QCOMPARE(listDeviceProbe::shown(w), list);
    button(w, "btnChoose")->click();
    QCOMPARE(chosen.count(), 0);
    QVERIFY(recorder.requests().isEmpty());

    typeAddress(w, {"127", "0", "0", "6"});
    button(w, "btnNewIp")->click();
    // No waiting is needed: the check against the records comes before the ping, so the prompt is
    // there when click() returns. It also shows that the records count, not the rows.
    QCOMPARE(recorder.shown(),
             QStringList{"[warn] 127.0.0.6 The device already exists and does not need to be added"});

    typeAddress(w, {"127", "0", "0", "9"});
    button(w, "btnNewIp")->click();
    QTRY_COMPARE(added.count(), 1);
    // Two records are still held, so the new one goes to row 2 to keep row and record numbers
    // equal, and the model fills up with two rows without items.
    QCOMPARE(::rows(w), (QStringList{"<none>", "<none>", "net;XXX.RUQ-XXX.XXX;127.0.0.9"}));

    // No row was clicked: the first record is the one, and no row shows it.
    button(w, "btnChoose")->click();
    // Making the new row current with the keyboard's means is not enough; without a click the
    // first record still counts.
    table(w)->setCurrentIndex(table(w)->model()->index(2, 0));
    button(w, "btnChoose")->click();
    QCOMPARE(chosen.count(), 0);
    // A click on the new row chooses its record.
    w.show();
    const QModelIndex row2 = table(w)->model()->index(2, 0);
    // The click sets the current row as the source of the record, and row 2 leads to the third
    // one, the address just added.
    QTest::mouseClick(table(w)->viewport(), Qt::LeftButton, {}, table(w)->visualRect(row2).center());
    button(w, "btnChoose")->click();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("net;XXX.RUQ-XXX.XXX;127.0.0.9"));
}

void tst_listdevice::forget()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("jivScanConfig.ini");
    // Three devices to be forgotten, with a key in the same group and one in another group that
    // must survive.
    QVERIFY(writeFile(ini, "[Devices]\ndevice1=RUQ-A&127.0.0.5\ndevice2=RUQ-B&127.0.0.6\ndevice3=RUQ-C&127.0.0.7\n"
                           "deviceType=AUTOFIND\n[WakeUp]\nIp=127.0.0.5\n"));
    kyvCommon::setCfgFilePath(ini);
    // The devices added by hand are kept by the program, outside the window and the file, and
    // forgetting has to cover them too.
    kyvCommon::saveManualDevice(netA);
    listDevice w;
    QVector<QString> list{netA};
    QVERIFY(w.getDevicesToShow(list, Map()));
    button(w, "btnClearLastDevice")->click();

    // Opened after the click, so it reads what the window has written.
    QSettings settings(ini, QSettings::IniFormat);
    for (const char* key : {"Devices/device1", "Devices/device2", "Devices/device3"}) {
        // The keys stay and just lose their values; value() alone could not tell an emptied key
        // from a missing one.
        QVERIFY(settings.contains(key));
        QCOMPARE(settings.value(key).toString(), QString());
    }
    QCOMPARE(settings.value("Devices/deviceType").toString(), QStringLiteral("AUTOFIND"));
    QCOMPARE(settings.value("WakeUp/Ip").toString(), QStringLiteral("127.0.0.5"));
    QVERIFY(kyvCommon::getManualDevices().isEmpty());
    // Forgetting concerns what is stored for later. The window goes on showing the devices it has.
    QCOMPARE(::rows(w), QStringList{"RUQ-A 127.0.0.5"});
    QCOMPARE(listDeviceProbe::shown(w), list);
}

void tst_listdevice::forgetWithoutFile()
{
    QTemporaryDir dir;
    // The folder is new and empty, so the path names a file that does not exist.
    const QString ini = dir.filePath("jivScanConfig.ini");
    kyvCommon::setCfgFilePath(ini);
    kyvCommon::saveManualDevice(netA);
    PromptRecorder recorder;
    listDevice w;
    button(w, "btnClearLastDevice")->click();
    // Writing settings to a missing file would create it, so the window has to notice that it is
    // missing and leave everything alone, the devices added by hand included.
    QVERIFY(!QFile::exists(ini));
    QCOMPARE(kyvCommon::getManualDevices(), QVector<QString>{netA});
    QVERIFY(recorder.requests().isEmpty());
    // The list belongs to the whole program, so it is emptied here by hand, as the click was meant
    // to leave it filled.
    kyvCommon::clearManualDevices();
}

void tst_listdevice::quit_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << "button";
    QTest::newRow("window manager") << "close event";
    QTest::newRow("Escape") << "escape";
}

// Every way of closing the window tells its owner once.
void tst_listdevice::quit()
{
    QFETCH(QString, how);
    listDevice w;
    w.show();
    QSignalSpy closed(&w, &listDevice::closeUi);
    QSignalSpy chosen(&w, &listDevice::sendSelectDevice);
    // Escape is sent to the table, so it has to travel up from the child to the window before it
    // can close it.
    if (how == QLatin1String("button"))
        button(w, "btnQuit")->click();
    else if (how == QLatin1String("escape"))
        QTest::keyClick(table(w), Qt::Key_Escape);
    else
        QVERIFY(w.close());
    // Exactly one: the button and Escape may themselves end in a close event, and telling the
    // owner in both places would show up here as two.
    QCOMPARE(closed.count(), 1);
    QVERIFY(!w.isVisible());
    QCOMPARE(chosen.count(), 0);
}

// Builds the application object before running the tests. The moc file is included below because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_listdevice)
#include "tst_listdevice.moc"
