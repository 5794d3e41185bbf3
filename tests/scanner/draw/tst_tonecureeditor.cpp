// The curve editor in OpenCV's Qt windows, offscreen: timers play the user's
// press, drag and release on "Adjust Curves", move the channel trackbar and
// press ESC while the editor waits for keys.

#include "draw/toneCure.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

QWidget* window(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qstrcmp(w->metaObject()->className(), "CvWindow") == 0 && w->windowTitle() == title)
            return w;
    }
    return nullptr;
}

int openCvWidgets()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += QByteArray(w->metaObject()->className()).startsWith("Cv") ? 1 : 0;
    return n;
}

QWidget* curveView()
{
    QWidget* w = window(QStringLiteral("Adjust Curves"));
    auto* view = w ? w->findChild<QAbstractScrollArea*>(QStringLiteral("graphicsView")) : nullptr;
    return view ? view->viewport() : nullptr;
}

void mouse(QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
{
    QWidget* target = curveView();
    QVERIFY(target);
    QMouseEvent e(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// Runs the steps one after the other from the event loop that the editor
// turns while it waits for keys, once both windows are up; a step that cannot
// be done closes the curve window so that the run ends.
class Script : public QObject
{
public:
    explicit Script(QList<std::function<bool()>> steps)
        : m_steps(std::move(steps))
    {
        m_timer.setInterval(30);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_next >= m_steps.size())
                return;
            if (m_next == 0 && !ready() && ++m_waited < 200)
                return;
            if (!m_steps[m_next]()) {
                m_failed = true;
                if (QWidget* w = window(QStringLiteral("Adjust Curves")))
                    w->close();
            }
            ++m_next;
        });
        m_timer.start();
    }
    bool done() const { return m_next == m_steps.size() && !m_failed; }

private:
    // Both windows shown, the canvas laid out at its own size.
    static bool ready()
    {
        return window(QStringLiteral("Photo")) && curveView() && curveView()->size() == QSize(256, 256)
            && window(QStringLiteral("Adjust Curves"))->findChild<QSlider*>();
    }

    QList<std::function<bool()>> m_steps;
    QTimer m_timer;
    int m_next = 0;
    int m_waited = 0;
    bool m_failed = false;
};

struct Received {
    int count = 0;
    cv::Mat mat;
    QString input, output;
};

cv::Mat picture()
{
    cv::Mat m(40, 60, CV_8UC3);
    cv::randu(m, 0, 256);
    return m;
}

} // namespace

class tst_tonecureeditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void editWithMouseTrackbarAndEsc();
    void closingTheCurveWindowEndsTheRun();
    void emptyPicture();

private:
    void run(const cv::Mat& src, QList<std::function<bool()>> steps, Received& got);
};

void tst_tonecureeditor::initTestCase()
{
    qRegisterMetaType<cv::Mat>();
}

void tst_tonecureeditor::run(const cv::Mat& src, QList<std::function<bool()>> steps, Received& got)
{
    toneCure editor;
    connect(&editor, &toneCure::sendImageCure, this, [&](cv::Mat mat, QString in, QString out) {
        ++got.count;
        got.mat = mat;
        got.input = in;
        got.output = out;
    });
    Script script(std::move(steps));
    QMetaObject::invokeMethod(&editor, "getImageCure", Qt::DirectConnection, Q_ARG(cv::Mat, src), Q_ARG(int, 3),
                              Q_ARG(QString, QStringLiteral("in")), Q_ARG(QString, QStringLiteral("out")));
    QVERIFY2(script.done(), "a step found no window to act on");
}

void tst_tonecureeditor::editWithMouseTrackbarAndEsc()
{
    const cv::Mat src = picture();
    Received got;
    run(src,
        {
            [] { mouse(QEvent::MouseButtonPress, QPoint(128, 127), Qt::LeftButton); return true; },
            [] { mouse(QEvent::MouseMove, QPoint(128, 77), Qt::LeftButton); return true; },
            [] { mouse(QEvent::MouseButtonRelease, QPoint(128, 77), Qt::NoButton); return true; },
            [] {
                QWidget* w = window("Adjust Curves");
                QSlider* slider = w ? w->findChild<QSlider*>() : nullptr;
                if (!slider || slider->maximum() != 3)
                    return false;
                slider->setValue(2);
                return true;
            },
            [] {
                QWidget* w = window("Adjust Curves");
                if (!w)
                    return false;
                QTest::keyClick(w, Qt::Key_Escape);
                return true;
            },
        },
        got);

    QCOMPARE(got.count, 1);
    QCOMPARE(got.input, QStringLiteral("色调曲线"));
    QCOMPARE(got.output, QStringLiteral("outputToneCure"));
    // The press made a point at (128, 128) on the all-channel curve and the
    // drag raised it to 178.
    cv::Curves expectedCurves;
    expectedCurves.curveAll.points = {{0, 0}, {128, 178}, {255, 255}};
    cv::Mat expected;
    QCOMPARE(expectedCurves.apply(src, expected), 0);
    QCOMPARE(got.mat.size(), src.size());
    QCOMPARE(cv::norm(got.mat, expected, cv::NORM_INF), 0.0);
    QVERIFY(cv::norm(got.mat, src, cv::NORM_INF) > 0);
    QCOMPARE(openCvWidgets(), 0);
}

// The curves and the channel outlive a run; a closed curve window ends the
// run as ESC would.
void tst_tonecureeditor::closingTheCurveWindowEndsTheRun()
{
    const cv::Mat src = picture();
    Received got;
    run(src,
        {
            [] {
                QWidget* w = window("Adjust Curves");
                QSlider* slider = w ? w->findChild<QSlider*>() : nullptr;
                if (!slider || slider->value() != 2)
                    return false;
                w->close();
                return true;
            },
        },
        got);
    QCOMPARE(got.count, 1);
    cv::Curves expectedCurves;
    expectedCurves.curveAll.points = {{0, 0}, {128, 178}, {255, 255}};
    cv::Mat expected;
    expectedCurves.apply(src, expected);
    QCOMPARE(cv::norm(got.mat, expected, cv::NORM_INF), 0.0);
    QCOMPARE(openCvWidgets(), 0);
}

// An empty picture still opens the windows; the run ends with ESC and hands
// on an empty picture, not one of an earlier run.
void tst_tonecureeditor::emptyPicture()
{
    Received got;
    got.mat = picture();
    run(cv::Mat(),
        {
            [] {
                QWidget* w = window("Adjust Curves");
                if (!w || !window("Photo"))
                    return false;
                QTest::keyClick(w, Qt::Key_Escape);
                return true;
            },
        },
        got);
    QCOMPARE(got.count, 1);
    QVERIFY(got.mat.empty());
    QCOMPARE(openCvWidgets(), 0);
}

QTEST_MAIN(tst_tonecureeditor)
#include "tst_tonecureeditor.moc"
