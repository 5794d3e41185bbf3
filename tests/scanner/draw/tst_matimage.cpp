// The one matrix-to-QImage conversion against the five conversions it
// replaced (kept here as they were), on a table of matrix layouts: the same
// format and the same pixels wherever the old one gave a picture; a view
// shares the matrix's pixels, a copy does not.

#include "draw/matImage.h"

#include <QtTest>
#include <functional>
#include <opencv2/imgproc.hpp>

using Convert = std::function<QImage(const cv::Mat&)>;
Q_DECLARE_METATYPE(Convert)
Q_DECLARE_METATYPE(cv::Mat)

namespace {

// The main window's view of a preview matrix (RGB or grey).
QImage oldViewOfMat(const cv::Mat& mat)
{
    if (mat.empty() || mat.depth() != CV_8U)
        return QImage();
    return QImage(mat.data, mat.cols, mat.rows, int(mat.step),
                  mat.channels() > 1 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
}

// The save of a processed matrix (BGR or grey).
QImage oldImageOfMat(const cv::Mat& mat)
{
    if (mat.empty() || mat.depth() != CV_8U)
        return QImage();
    try {
        if (mat.channels() > 1) {
            cv::Mat rgb;
            cv::cvtColor(mat, rgb, cv::COLOR_BGR2RGB);
            return QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).copy();
        }
        return QImage(mat.data, mat.cols, mat.rows, int(mat.step), QImage::Format_Grayscale8).copy();
    } catch (const cv::Exception&) {
        return QImage();
    }
}

// The preview rules' copy of an RGB or grey matrix.
QImage oldMatToQImage(const cv::Mat& mat)
{
    if (mat.empty() || mat.depth() != CV_8U)
        return QImage();
    if (mat.channels() == 1)
        return QImage(mat.data, mat.cols, mat.rows, int(mat.step), QImage::Format_Grayscale8).copy();
    if (mat.channels() == 3)
        return QImage(mat.data, mat.cols, mat.rows, int(mat.step), QImage::Format_RGB888).copy();
    return QImage();
}

// The thumbnail of an added BGR or grey matrix.
QImage oldUpdateListItem(const cv::Mat& mat)
{
    cv::Mat rgb;
    if (mat.channels() == 3)
        cv::cvtColor(mat, rgb, cv::COLOR_BGR2RGB);
    else
        rgb = mat.clone();
    return oldViewOfMat(rgb).copy();
}

// The preview store's turn of a read page.
cv::Mat oldReduceOrder(cv::Mat mat)
{
    if (mat.channels() == 3)
        cv::cvtColor(mat, mat, cv::COLOR_BGR2RGB);
    return mat;
}

cv::Mat noisy(int rows, int cols, int type)
{
    cv::Mat m(rows, cols, type);
    cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(256));
    return m;
}

} // namespace

class tst_matimage : public QObject
{
    Q_OBJECT

private slots:
    void sameAsBefore_data()
    {
        QTest::addColumn<cv::Mat>("mat");
        QTest::addColumn<Convert>("before");
        QTest::addColumn<Convert>("now");
        QTest::addColumn<bool>("shared");

        using matimage::Order;
        const Convert view = [](const cv::Mat& m) { return matimage::view(m, Order::Rgb); };
        const Convert copyBgr = [](const cv::Mat& m) { return matimage::copy(m, Order::Bgr); };
        const Convert copyRgb = [](const cv::Mat& m) { return matimage::copy(m, Order::Rgb); };
        cv::theRNG().state = 42;
        const cv::Mat wide = noisy(9, 13, CV_8UC3);
        const struct {
            const char* name;
            cv::Mat mat;
        } layouts[] = {
            {"grey", noisy(7, 5, CV_8UC1)},
            {"grey, odd width padded in the image", noisy(3, 3, CV_8UC1)},
            {"three channels", noisy(6, 7, CV_8UC3)},
            {"three channels, part of a larger matrix", wide(cv::Rect(2, 1, 5, 6))},
            {"16 bits", noisy(4, 4, CV_16UC3)},
            {"empty", cv::Mat()},
        };
        for (const auto& l : layouts) {
            QTest::addRow("viewOfMat: %s", l.name) << l.mat << Convert(oldViewOfMat) << view << true;
            QTest::addRow("imageOfMat: %s", l.name) << l.mat << Convert(oldImageOfMat) << copyBgr << false;
            QTest::addRow("matToQImage: %s", l.name) << l.mat << Convert(oldMatToQImage) << copyRgb << false;
            QTest::addRow("updateListItem: %s", l.name) << l.mat << Convert(oldUpdateListItem) << copyBgr << false;
        }
        // four channels: the save dropped the alpha channel, the preview
        // copy refused them
        const cv::Mat bgra = noisy(5, 6, CV_8UC4);
        QTest::addRow("imageOfMat: BGRA") << bgra << Convert(oldImageOfMat) << copyBgr << false;
        QTest::addRow("matToQImage: four channels") << bgra << Convert(oldMatToQImage) << copyRgb << false;
        QTest::addRow("imageOfMat: two channels") << noisy(3, 4, CV_8UC2) << Convert(oldImageOfMat) << copyBgr
                                                  << false;
    }
    void sameAsBefore()
    {
        QFETCH(cv::Mat, mat);
        QFETCH(Convert, before);
        QFETCH(Convert, now);
        QFETCH(bool, shared);
        const QImage expected = before(mat);
        const QImage image = now(mat);
        QCOMPARE(image.isNull(), expected.isNull());
        if (image.isNull())
            return;
        QCOMPARE(image.format(), expected.format());
        QCOMPARE(image.size(), expected.size());
        QVERIFY(image == expected);
        QCOMPARE(image.constBits() == mat.data, shared);
    }

    // Layouts the old views read wrongly: a view now has the matrix's own
    // channel order, or is null.
    void viewOrders_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("format");
        using matimage::Order;
        QTest::newRow("BGR") << CV_8UC3 << int(Order::Bgr) << int(QImage::Format_BGR888);
        QTest::newRow("BGRA") << CV_8UC4 << int(Order::Bgr) << int(QImage::Format_ARGB32);
        QTest::newRow("RGB with four channels") << CV_8UC4 << int(Order::Rgb) << int(QImage::Format_Invalid);
        QTest::newRow("two channels") << CV_8UC2 << int(Order::Bgr) << int(QImage::Format_Invalid);
    }
    void viewOrders()
    {
        QFETCH(int, type);
        QFETCH(int, order);
        QFETCH(int, format);
        cv::Mat mat(2, 3, type, cv::Scalar(10, 20, 30, 40));
        const QImage image = matimage::view(mat, matimage::Order(order));
        QCOMPARE(int(image.format()), format);
        if (image.isNull())
            return;
        QCOMPARE(image.constBits(), static_cast<const uchar*>(mat.data));
        QCOMPARE(image.pixelColor(2, 1), QColor(30, 20, 10, mat.channels() == 4 ? 40 : 255));
        // the same colour as the copy shows
        QCOMPARE(matimage::copy(mat, matimage::Order(order)).pixelColor(2, 1), QColor(30, 20, 10));
    }

    void rgbOrder_data()
    {
        QTest::addColumn<cv::Mat>("mat");
        cv::theRNG().state = 7;
        QTest::newRow("grey") << noisy(4, 5, CV_8UC1);
        QTest::newRow("three channels") << noisy(4, 5, CV_8UC3);
        QTest::newRow("four channels stay") << noisy(4, 5, CV_8UC4);
    }
    void rgbOrder()
    {
        QFETCH(cv::Mat, mat);
        const cv::Mat expected = oldReduceOrder(mat.clone());
        cv::Mat inPlace = mat.clone();
        matimage::toRgbOrder(inPlace, inPlace);
        cv::Mat apart;
        matimage::toRgbOrder(mat, apart);
        QCOMPARE(cv::norm(inPlace, expected, cv::NORM_INF), 0.0);
        QCOMPARE(cv::norm(apart, expected, cv::NORM_INF), 0.0);
    }
    // in place on a window of a larger picture: the window's rows turn, the
    // bytes around them stay
    void rgbOrderWindow()
    {
        cv::theRNG().state = 11;
        const cv::Mat whole = noisy(8, 9, CV_8UC3);
        cv::Mat turned = whole.clone();
        const cv::Rect window(1, 2, 5, 4);
        cv::Mat inPlace = turned(window);
        matimage::toRgbOrder(inPlace, inPlace);
        cv::Mat expected = whole.clone();
        cv::Mat part = oldReduceOrder(whole(window).clone());
        part.copyTo(expected(window));
        QCOMPARE(cv::norm(turned, expected, cv::NORM_INF), 0.0);
    }
};

QTEST_GUILESS_MAIN(tst_matimage)
#include "tst_matimage.moc"
