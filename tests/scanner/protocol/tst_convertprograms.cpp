// Conversions through external programs with the machine's real ImageMagick,
// Ghostscript and pdfinfo, stand-ins for their failures, and the private
// temporary folder.

#include "../picConvert/convertfixtures.h"
#include "messagewords.h"
#include "common/sharedConstants.h"

#include "picConvert/convertTools.h"
#include "picConvert/pdfTools.h"
#include "platform/processRunner.h"
#include "pcaccess.h"
#include "protocol/protocolclient.h"

#include <qpdf/QUtil.hh>
#include <qpdf/RandomDataProvider.hh>

#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace convertfixtures;
using platform::processRunner;

using Access = protocolClientTestAccess;

namespace {

// Uses lstat, so a symbolic link reports its own mode and not that of its target. The mask keeps
// the setuid, setgid and sticky bits, so a comparison with 0700 fails on those too. A path that
// cannot be read gives -1, which no mode can equal.
int modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A PDF of count small pages (one inch square), made by Qt's writer.
bool makePdf(const QString& path, int count)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(1, 1), QPageSize::Inch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dots per inch the one-inch page is 72 x 72 units, so the fillRect below covers it to
    // the edges.
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int k = 1; k <= count; ++k) {
        painter.fillRect(QRect(0, 0, 72, 72), pageColour(k));
        // The writer starts with a page already open. A newPage after the last one would add a
        // blank page and make the count wrong.
        if (k < count)
            writer.newPage();
    }
    return painter.end();
}

// Sizes become text such as "42x60" so that a failed QCOMPARE prints them readably. A file that
// cannot be read gives "-1x-1", which matches no expected size.
QStringList sizesOf(const QVector<QString>& files)
{
    QStringList sizes;
    for (const QString& f : files) {
        const QSize s = QImageReader(f).size();
        sizes << QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
    }
    return sizes;
}

// Expected sizes of the fixture pages, where page k is 20 + k wide and 30 high. scaled(3, 2.0)
// gives 42x60, 44x60, 46x60; as each width differs, comparing the lists checks the page order as
// well.
QStringList scaled(int count, double factor, int height = 30)
{
    QStringList sizes;
    for (int k = 1; k <= count; ++k)
        sizes << QStringLiteral("%1x%2").arg(qRound((20 + k) * factor)).arg(qRound(height * factor));
    return sizes;
}

// libqpdf's source of random data failing: its encryption cannot be set up.
class NoRandomData : public RandomDataProvider
{
public:
    void provideRandomData(unsigned char*, size_t) override { throw std::runtime_error("no random data"); }
};

} // namespace

// Runs the client's conversions on small generated pages and compares the files left on disk, the
// returned list and the messages sent to the user. Each test function and each data row gets fresh
// folders and a fresh client from init(), and cleanup() undoes the program paths, bounds and
// temporary base, which are set through static calls and so outlive the client. Failures are
// provoked by pointing a program name at a small shell script written into m_bin; rows without one
// run the real program.
class tst_convertprograms : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tmpFolderIsPrivate();
    void tmpFolderRefusals_data();
    void tmpFolderRefusals();
    void magickLimitsFitA1200DpiPage();

    void dpi1200Outputs_data();
    void dpi1200Outputs();
    void dpi1200PdfKeepsScanOrder();
    void dpi1200UserPrefixes_data();
    void dpi1200UserPrefixes();
    void dpi1200PercentInTmpFolder_data();
    void dpi1200PercentInTmpFolder();
    void dpi1200FailuresKeepScans_data();
    void dpi1200FailuresKeepScans();
    void dpi1200DottedPrefixTwice();
    void dpi1200EmptyListRunsNothing();
    void timedOutConverterGroupEnds();
    void dpi1200Password();
    void dpi1200PasswordFailure_data();
    void dpi1200PasswordFailure();

    void pdfToJpg_data();
    void pdfToJpg();
    void pdfToJpgFailuresKeepPdf_data();
    void pdfToJpgFailuresKeepPdf();
    void pdfPages_data();
    void pdfPages();

private:
    QVector<QString> scans(int count, const QString& prefix = QStringLiteral("scan"));
    QString tmpFolder() const { return m_base->path() + QStringLiteral("/jivScan/tmpFiles"); }

    QTemporaryDir* m_base = nullptr; // the per-user location
    QTemporaryDir* m_dst = nullptr;  // the destination folder
    QTemporaryDir* m_bin = nullptr;  // stand-in programs
    // Has no parent, so cleanup() must delete it; it does so before the folders go.
    protocolClient* m_client = nullptr;
};

void tst_convertprograms::init()
{
    m_base = new QTemporaryDir;
    m_dst = new QTemporaryDir;
    m_bin = new QTemporaryDir;
    // A failed check returns from init() here with m_client still null, which the delete in
    // cleanup() accepts.
    QVERIFY(m_base->isValid() && m_dst->isValid() && m_bin->isValid());
    convertTools::setTmpBase(m_base->path());
    m_client = new protocolClient(nullptr);
}

void tst_convertprograms::cleanup()
{
    delete m_client;
    m_client = nullptr;
    for (const char* name : {"mogrify", "convert", "gs", "pdfinfo"})
        processRunner::setProgramPath(QString::fromLatin1(name), QString());
    convertTools::setBounds(convertTools::Bounds());
    convertTools::setTmpBase(QString());
    delete m_base;
    delete m_dst;
    delete m_bin;
    m_base = m_dst = m_bin = nullptr;
}

QVector<QString> tst_convertprograms::scans(int count, const QString& prefix)
{
    return makePages(m_dst->path(), prefix, count);
}

void tst_convertprograms::tmpFolderIsPrivate()
{
    QString error;
    const QString folder = convertTools::ensureTmpFolder(&error);
    QCOMPARE(folder, tmpFolder());
    QCOMPARE(modeOf(m_base->path() + "/jivScan"), 0700);
    QCOMPARE(modeOf(folder), 0700);

    // an existing folder of ours with looser rights is narrowed
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    // The second call must accept the folder it made before, not refuse it because it already
    // exists.
    QCOMPARE(convertTools::ensureTmpFolder(&error), folder);
    QCOMPARE(modeOf(folder), 0700);
}

void tst_convertprograms::tmpFolderRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("jivScan is a symbolic link") << "link-top";
    QTest::newRow("tmpFiles is a symbolic link") << "link-tmp";
    QTest::newRow("jivScan is a file") << "file-top";
    QTest::newRow("jivScan belongs to another user") << "owner-top";
    QTest::newRow("tmpFiles belongs to another user") << "owner-tmp";
}

void tst_convertprograms::tmpFolderRefusals()
{
    QFETCH(QString, kind);
    // Target of the two link cases. It must still be empty at the end, which shows that nothing
    // was written through the link.
    QTemporaryDir elsewhere;
    const QString top = m_base->path() + "/jivScan";
    if (kind == QLatin1String("link-top")) {
        QVERIFY(QFile::link(elsewhere.path(), top));
    } else if (kind == QLatin1String("link-tmp")) {
        QVERIFY(QDir().mkdir(top));
        QVERIFY(QFile::link(elsewhere.path(), top + "/tmpFiles"));
    } else if (kind == QLatin1String("file-top")) {
        QFile f(top);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else {
        const QString target = kind == QLatin1String("owner-top") ? top : top + "/tmpFiles";
        QVERIFY(QDir().mkpath(target));
        // Only a user who may hand a folder to another can make this case.
        if (::chown(QFile::encodeName(target).constData(), 65534, 65534) != 0)
            QSKIP("this user cannot give a folder to another user");
    }

    QString error;
    QVERIFY(convertTools::ensureTmpFolder(&error).isEmpty());
    QVERIFY(!error.isEmpty());

    // the conversion refuses too: nothing is written there, the scans stay listed
    const QVector<QString> pages = scans(2);
    // Starts empty, so the later comparison with pages proves that a refused conversion fills the
    // list with the scans itself.
    QVector<QString> out;
    QVERIFY(!m_client->bDoCovert1200DpiPic(pages, m_dst->path(), "pdf", out));
    QCOMPARE(out, pages);
    for (const QString& page : pages)
        QVERIFY(QFile::exists(page));
    QVERIFY(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void tst_convertprograms::magickLimitsFitA1200DpiPage()
{
    QString error;
    const QString folder = convertTools::ensureTmpFolder(&error);
    QVERIFY2(!folder.isEmpty(), qPrintable(error));
    const QProcessEnvironment env = convertTools::magickEnvironment(folder, folder, &error);
    QVERIFY2(!env.isEmpty(), qPrintable(error));
    QCOMPARE(modeOf(m_base->path() + "/jivScan/magick"), 0700);
    // Asks convert which limits it really applies. The system's own ImageMagick policy can lower
    // what the environment asks for, so looking at the variables alone would not be enough.
    const platform::ProcessResult r =
        processRunner::run(QStringLiteral("convert"), {QStringLiteral("-list"), QStringLiteral("resource")}, 20000, env);
    QVERIFY(r.ok());
    const QString text = QString::fromLocal8Bit(r.output);
    // an A4 page at 1200 dpi is 9920 x 14032 pixels, about 1.1 GB of pixel cache
    QVERIFY2(text.contains(QRegularExpression("Width: 64KP")), qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression("Height: 64KP")), qPrintable(text));
    // 9920 x 14032 is about 139 million pixels, at 8 bytes each about 1.1 GB. 16 GiB of disk cache
    // therefore holds some fifteen such pages.
    QVERIFY2(text.contains(QRegularExpression("Disk: 16GiB")), qPrintable(text));
}

void tst_convertprograms::dpi1200Outputs_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("pages");

    QTest::newRow("pdf") << "pdf" << 3;
    QTest::newRow("tiff") << "tiff" << 3;
    QTest::newRow("tif") << "tif" << 2;
    QTest::newRow("jpeg") << "jpeg" << 3;
    QTest::newRow("jpg") << "jpg" << 2;
    QTest::newRow("bmp") << "bmp" << 3;
    QTest::newRow("png") << "png" << 2;
}

// What success leaves behind depends on the format: one PDF, one full TIFF plus a listed reduced
// copy, JPEG scans overwritten in place plus listed copies, or one new file per page. Except for
// JPEG, the scanned files must be gone.
void tst_convertprograms::dpi1200Outputs()
{
    QFETCH(QString, format);
    QFETCH(int, pages);
    const QVector<QString> scanned = scans(pages);
    const QString dst = QFileInfo(m_dst->path()).absoluteFilePath();
    QVector<QString> out;
    QVERIFY(m_client->bDoCovert1200DpiPic(scanned, m_dst->path(), format, out));

    if (format == QLatin1String("pdf")) {
        QCOMPARE(out, QVector<QString>{dst + "/scan_1.pdf"});
        QCOMPARE(pdfinfoPages(out.first()), pages);
        for (const QString& s : scanned)
            QVERIFY(!QFile::exists(s));
    } else if (format.startsWith(QLatin1String("tif"))) {
        // the listed reduced copy lies in the temporary folder, the full TIFF beside the scans
        QCOMPARE(out, QVector<QString>{tmpFolder() + "/scan_1.tif"});
        // A joined TIFF has one image per page, so the number of sizes is the number of pages. For
        // this reduced copy just the count is checked, not the dimensions.
        QCOMPARE(tiffSizes(out.first()).size(), pages);
        QStringList full;
        for (const QSize& s : tiffSizes(dst + "/scan_1.tif"))
            full << QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
        // For three pages this is 42x60, 44x60, 46x60, so a lost, swapped or unscaled page shows
        // up.
        QCOMPARE(full, scaled(pages, 2.0));
        for (const QString& s : scanned)
            QVERIFY(!QFile::exists(s));
    } else if (format.startsWith(QLatin1String("jp"))) {
        // the list names copies as scanned; the scanned files now hold the enlarged pages
        QVector<QString> expected;
        for (const QString& s : scanned)
            expected << tmpFolder() + "/" + QFileInfo(s).fileName();
        QCOMPARE(out, expected);
        QCOMPARE(sizesOf(out), scaled(pages, 1.0));
        // The file names are unchanged while the contents are doubled. Together with the check
        // above, this catches copies taken after the enlargement instead of before it.
        QCOMPARE(sizesOf(scanned), scaled(pages, 2.0));
    } else {
        QVector<QString> expected;
        for (int k = 1; k <= pages; ++k)
            expected << QStringLiteral("%1/scan_%2.%3").arg(dst).arg(k).arg(format);
        QCOMPARE(out, expected);
        QCOMPARE(sizesOf(out), scaled(pages, 2.0));
        // The reader falls back on the content when the suffix does not fit, so a PNG merely named
        // .bmp reports "png" and fails here.
        for (const QString& o : out)
            QCOMPARE(QImageReader(o).format(), format.toLatin1());
        for (const QString& s : scanned)
            QVERIFY(!QFile::exists(s));
    }
}

void tst_convertprograms::dpi1200PdfKeepsScanOrder()
{
    // page k is (20 + k) pixels wide: the PDF's page widths tell the order
    const QVector<QString> scanned = scans(12);
    QVector<QString> out;
    QVERIFY(m_client->bDoCovert1200DpiPic(scanned, m_dst->path(), "pdf", out));
    // Twelve pages are needed because sorting numbers as text puts 10 before 2, a mistake that
    // nine pages or fewer would not reveal.
    QCOMPARE(out.size(), 1);
    QCOMPARE(pdfinfoPages(out.first()), 12);
    const QVector<QSizeF> sizes = pdfPageSizes(out.first());
    QCOMPARE(sizes.size(), 12);
    for (int k = 1; k <= 12; ++k) {
        // Page 1 is 2 * 21 = 42 pixels, which at 1200 dpi is 2.52 points; page 2 is 2.64.
        // Neighbours differ by 0.12 points, so a tolerance of 0.01 still tells them apart.
        QVERIFY2(qAbs(sizes.at(k - 1).width() - 2 * (20 + k) * 72.0 / 1200) < 0.01, qPrintable(QString::number(k)));
        QVERIFY(qAbs(sizes.at(k - 1).height() - 60 * 72.0 / 1200) < 0.01);
    }
}

void tst_convertprograms::dpi1200UserPrefixes_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("expected");

    // The prefixes hold characters with a meaning for ImageMagick: it takes "%d" as a number
    // pattern, and it expands "*" and "?" and reads "[1]" as an image selection even when no shell
    // is involved. The expected names keep each of them literally.
    QTest::newRow("percent, pdf") << "a%d%%" << "pdf" << QStringList{"a%d%%_1.pdf"};
    QTest::newRow("glob characters, pdf") << "s*[1]?" << "pdf" << QStringList{"s*[1]?_1.pdf"};
    QTest::newRow("percent, bmp") << "p%03d" << "bmp" << QStringList{"p%03d_1.bmp", "p%03d_2.bmp"};
    // Cutting the base name at its first dot would turn both pages into "my" and lose the rest of
    // the prefix.
    QTest::newRow("dot in prefix, png") << "my.scan" << "png" << QStringList{"my.scan_1.png", "my.scan_2.png"};
    QTest::newRow("blanks, tif") << "my scan" << "tif" << QStringList{"my scan_1.tif"};
}

void tst_convertprograms::dpi1200UserPrefixes()
{
    QFETCH(QString, prefix);
    QFETCH(QString, format);
    QFETCH(QStringList, expected);
    const QVector<QString> scanned = scans(2, prefix);
    QVERIFY(!scanned.isEmpty());
    QVector<QString> out;
    QVERIFY(m_client->bDoCovert1200DpiPic(scanned, m_dst->path(), format, out));
    QCOMPARE(fileNames(out), expected);
    for (const QString& o : out)
        QVERIFY(QFileInfo(o).size() > 0);
    if (format == QLatin1String("pdf"))
        QCOMPARE(pdfinfoPages(out.first()), 2);
    // The listed TIFF is the reduced copy, so the full one beside the scans is opened by name to
    // count its pages.
    if (format == QLatin1String("tif"))
        QCOMPARE(tiffSizes(m_dst->filePath(prefix + "_1.tif")).size(), 2);
}

void tst_convertprograms::dpi1200PercentInTmpFolder_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("pdf") << "pdf";
    QTest::newRow("tiff") << "tiff";
    QTest::newRow("png") << "png";
}

void tst_convertprograms::dpi1200PercentInTmpFolder()
{
    // ImageMagick reads "%d" in the names it writes as a page number
    QFETCH(QString, format);
    // This replaces the base that init() set, so the tmpFolder() helper no longer names the folder
    // in use and the check below spells the path out. The folder does not exist yet; the
    // conversion has to create it.
    convertTools::setTmpBase(m_base->path() + "/home%d%s");
    const QVector<QString> scanned = scans(2);
    QVector<QString> out;
    QVERIFY(m_client->bDoCovert1200DpiPic(scanned, m_dst->path(), format, out));
    for (const QString& o : out)
        QVERIFY2(QFileInfo(o).size() > 0, qPrintable(o));
    // Of the three formats tested here, TIFF alone lists a file that stays in the temporary
    // folder; the others end up in the destination.
    if (format == QLatin1String("tiff"))
        QVERIFY(out.first().startsWith(m_base->path() + "/home%d%s/jivScan/tmpFiles/"));
}

// Each failure keeps the scans, and the user is told in the interface
// language: every failure in each language across the formats.
void tst_convertprograms::dpi1200FailuresKeepScans_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("failure");
    const QStringList languages{languageEnglish, languageRussian, languageChinese};
    int turn = 0;
    // Returns the row with its language column already filled, so callers stream in just the
    // format and the failure. Each call moves on to the next language.
    auto row = [&](const QString& name) -> QTestData& {
        const QString language = languages.at(turn++ % languages.size());
        return QTest::newRow(qPrintable(name + ", " + language)) << language;
    };

    const QString outDir = QStringLiteral("out=''; prev=''; for a in \"$@\"; do [ \"$prev\" = -path ] && out=\"$a\"; "
                                          "prev=\"$a\"; done\n");
    for (const char* f : {"pdf", "tiff", "jpeg", "bmp"}) {
        const QString format = QString::fromLatin1(f);
        // Six rows per format is a multiple of three languages, so without this extra step a
        // failure would meet the same language every time. With it, "magick missing" starts at
        // turns 1, 8, 15 and 22, which gives Russian, Chinese, English, Russian.
        ++turn; // each failure in another language for the next format
        row(format + ", magick missing") << format << "missing";
        // The files are complete and just the exit code is bad, so the conversion must go by the
        // code and not by the presence of outputs.
        row(format + ", exit code 1 after writing") << format << "/usr/bin/mogrify \"$@\"; exit 1";
        row(format + ", empty outputs")
            << format << outDir + "/usr/bin/mogrify \"$@\"; for f in \"$out\"/*; do : > \"$f\"; done; exit 0";
        // The opposite case: a good exit code with no files, so the code alone must not count as
        // success.
        row(format + ", nothing written") << format << "exit 0";
        // Half of each file remains and the code is 0, so a test for existing, non-empty files
        // would let this pass.
        row(format + ", truncated outputs")
            << format
            << outDir + "/usr/bin/mogrify \"$@\"; for f in \"$out\"/*; do head -c $(( $(wc -c < \"$f\") / 2 )) \"$f\" "
                        "> \"$f.t\"; mv \"$f.t\" \"$f\"; done; exit 0";
        // exec replaces the shell, so the process that gets stopped is the sleep itself. Thirty
        // seconds is well beyond the ten the test allows.
        row(format + ", hangs") << format << "exec sleep 30";
    }
    row("tiff, joining pages fails") << "tiff" << "convert:exit 3";
    // convert says it succeeded, but its TIFF is cut short or has one page only
    const QString last = QStringLiteral("for a; do last=\"$a\"; done\n");
    // The loop leaves the final argument in $last, the file convert writes. The real convert runs
    // first, then the result is cut to half its bytes, and the closing exit 0 hides whatever went
    // wrong.
    row("tiff, joined file cut short")
        << "tiff"
        << "convert:" + last + "/usr/bin/convert \"$@\" && head -c $(( $(wc -c < \"$last\") / 2 )) \"$last\" "
                               "> \"$last.t\" && mv \"$last.t\" \"$last\"; exit 0";
    // Passing on just "$1" yields a valid TIFF holding the first page alone. It opens without
    // error, so nothing but a page count can reveal the loss.
    row("tiff, joined file of one page")
        << "tiff" << "convert:" + last + "/usr/bin/convert \"$1\" -compress jpeg \"$last\"; exit 0";
    // The empty failure leaves both programs as they are; the format itself must be refused.
    row("unknown format") << "gif" << "";
}

void tst_convertprograms::dpi1200FailuresKeepScans()
{
    QFETCH(QString, format);
    QFETCH(QString, failure);
    QFETCH(QString, language);
    Access(*m_client).strShow = language;
    if (failure == QLatin1String("missing")) {
        processRunner::setProgramPath("mogrify", m_bin->path() + "/no-such-mogrify");
    } else if (failure.startsWith(QLatin1String("convert:"))) {
        // mid(8) drops the "convert:" mark, so "convert:exit 3" becomes the script "exit 3".
        processRunner::setProgramPath("convert", standIn(m_bin->path(), "convert", failure.mid(8)));
    } else if (!failure.isEmpty()) {
        processRunner::setProgramPath("mogrify", standIn(m_bin->path(), "mogrify", failure));
    }
    // Short bounds apply to the hanging rows alone, because a real converter run in the other rows
    // could need longer.
    if (failure.contains(QLatin1String("sleep")))
        convertTools::setBounds({300, 0, 300});

    const QVector<QString> scanned = scans(3);
    const QStringList before = sizesOf(scanned);
    // Listed before the conversion, so the comparison afterwards also catches a partial output
    // left beside the scans.
    const QStringList files = QDir(m_dst->path()).entryList(QDir::Files);
    // The spy has to exist before the conversion, since it records just the signals sent after its
    // creation.
    QSignalSpy told(m_client, &protocolClient::sigSendErrMsgShowUi);
    QElapsedTimer timer;
    timer.start();
    QVector<QString> out;
    QVERIFY(!m_client->bDoCovert1200DpiPic(scanned, m_dst->path(), format, out));
    QVERIFY(timer.elapsed() < 10000);
    QCOMPARE(out, scanned); // the list says where the pages are
    QCOMPARE(sizesOf(scanned), before);
    QCOMPARE(QDir(m_dst->path()).entryList(QDir::Files), files);
    // the user is told that the pages were kept, and where
    QCOMPARE(told.size(), 1);
    const QString text = told.first().value(0).toString();
    QVERIFY2(text.contains(m_dst->path()) && text.contains(QStringLiteral("3")), qPrintable(text));
    // nothing of it in English but the names every language writes alike
    if (language != languageEnglish) {
        const QStringList english = testutil::latinWordsIn(
            text, {m_dst->path()}, {"dpi", "PDF", "TIFF", "JPEG", "BMP", "GIF", "mogrify", "convert"});
        QVERIFY2(english.isEmpty(), qPrintable(text));
    }
}

// Two 1200-dpi PDF scans whose pages carry a dotted prefix: two PDFs, the
// first never replaced by the second.
void tst_convertprograms::dpi1200DottedPrefixTwice()
{
    QVector<QString> first;
    QVERIFY(m_client->bDoCovert1200DpiPic(scans(2, QStringLiteral("a.b")), m_dst->path(), "pdf", first));
    // Read before the second conversion, so a later overwrite of the same file shows as changed
    // bytes. value(0) gives an empty name instead of failing if the list is empty.
    const QByteArray firstBytes = readAllFile(first.value(0));
    QVector<QString> second;
    // The first conversion removed its scans, so the same prefix can be used again. Three pages
    // instead of two make the two PDFs easy to tell apart.
    QVERIFY(m_client->bDoCovert1200DpiPic(scans(3, QStringLiteral("a.b")), m_dst->path(), "pdf", second));
    QCOMPARE(first.size(), 1);
    QCOMPARE(second.size(), 1);
    QVERIFY(first.first() != second.first());
    QVERIFY(fileNames(first).first().startsWith(QStringLiteral("a.b")));
    QCOMPARE(readAllFile(first.first()), firstBytes);
    QCOMPARE(pdfinfoPages(first.first()), 2);
    QCOMPARE(pdfinfoPages(second.first()), 3);
}

void tst_convertprograms::dpi1200EmptyListRunsNothing()
{
    // "$0" is the path of the script itself, so a run would leave mogrify.ran beside it in m_bin.
    processRunner::setProgramPath("mogrify", standIn(m_bin->path(), "mogrify", "touch \"$0.ran\""));
    // The marker entry shows that an empty request leaves the caller's list alone, unlike other
    // failures, which put the scans into it.
    QVector<QString> out{QStringLiteral("untouched")};
    QVERIFY(!m_client->bDoCovert1200DpiPic({}, m_dst->path(), "pdf", out));
    QCOMPARE(out, QVector<QString>{QStringLiteral("untouched")});
    QVERIFY(!QFile::exists(m_base->path() + "/jivScan"));
    QVERIFY(!QFile::exists(m_bin->path() + "/mogrify.ran"));
}

// A converter that starts a child and sleeps past its time bound: the whole
// group goes, its child too, and the scans stay listed. (The stand-in notes
// its process group.)
void tst_convertprograms::timedOutConverterGroupEnds()
{
    const QString pidFile = m_bin->path() + "/group";
    // Field 5 of /proc/<pid>/stat is the process group. Cutting at blanks works because the
    // program name in field 2 contains none.
    processRunner::setProgramPath(
        "mogrify", standIn(m_bin->path(), "mogrify", QString("sleep 60 &\ncut -d' ' -f5 /proc/$$/stat > '%1'\nsleep 60").arg(pidFile)));
    // Long enough for the script to write its group number before it is stopped, yet far shorter
    // than its sleep 60.
    convertTools::setBounds({1500, 0, 1500});
    const QVector<QString> scanned = scans(2);
    QVector<QString> out;
    QVERIFY(!m_client->bDoCovert1200DpiPic(scanned, m_dst->path(), "pdf", out));
    QCOMPARE(out, scanned);
    QFile ids(pidFile);
    QVERIFY(ids.open(QIODevice::ReadOnly));
    const pid_t group = pid_t(ids.readAll().trimmed().toInt());
    QVERIFY(group > 0 && group != ::getpgrp()); // a group of its own
    // Signal 0 sends nothing and just asks whether the group has members. ESRCH means that none
    // are left. Ended processes count until they are reaped, hence the repeated tries.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(-group, 0) == -1 && errno == ESRCH, 10000);
}

void tst_convertprograms::dpi1200Password()
{
    // The blank, the "!" and the non-ASCII letter would show up a mistake in quoting or in
    // encoding.
    const QString password = QString::fromUtf8("pw-Ü! sec");
    const QString argLog = m_bin->path() + "/args.log";
    processRunner::setProgramPath("mogrify", standIn(m_bin->path(), "mogrify",
                                                     "printf '%s\\n' \"$@\" >> '" + argLog +
                                                         "'\nenv >> '" + argLog + "'\nexec /usr/bin/mogrify \"$@\""));
    Access(*m_client).scanStartParam->PdfPassword = password;
    QSignalSpy told(m_client, &protocolClient::sigSendErrMsgShowUi);
    LogCapture log;
    const QVector<QString> scanned = scans(3);
    QVector<QString> out;
    QVERIFY(m_client->bDoCovert1200DpiPic(scanned, m_dst->path(), "pdf", out));
    QCOMPARE(fileNames(out), QStringList{"scan_1.pdf"});
    QVERIFY(!qpdfOpens(out.first(), nullptr));
    // pdfinfo gets no password, so -1 here confirms through a second program that the file is
    // locked.
    QCOMPARE(pdfinfoPages(out.first()), -1);
    QCOMPARE(pdfPageSizes(out.first(), password.toUtf8().constData()).size(), 3);
    QVERIFY(told.isEmpty());
    // no plain copy of the protected pages stays in the temporary folder
    QDirIterator left(tmpFolder(), QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(!left.hasNext(), qPrintable(left.hasNext() ? left.next() : QString()));

    // never on a command line or in the environment of a program, never in a log line
    const QByteArray args = readAllFile(argLog);
    // Without this check an empty log would satisfy the ones below. The same goes for the log text
    // further down.
    QVERIFY(!args.isEmpty());
    QVERIFY(!args.contains(password.toUtf8()));
    // In another encoding the "Ü" would have different bytes and slip past the full comparison;
    // the ASCII beginning is found either way.
    QVERIFY(!args.contains("pw-"));
    QVERIFY(!log.text().isEmpty());
    QVERIFY(!log.text().contains(password));
    QVERIFY(!log.text().contains(QStringLiteral("pw-")));
}

void tst_convertprograms::dpi1200PasswordFailure_data()
{
    QTest::addColumn<bool>("inLibrary");
    QTest::newRow("encryption refused") << false;
    QTest::newRow("libqpdf without random data") << true;
}

void tst_convertprograms::dpi1200PasswordFailure()
{
    QFETCH(bool, inLibrary);
    Access(*m_client).scanStartParam->PdfPassword = QStringLiteral("pw");
    Access(*m_client).strShow = QStringLiteral("english");
    QSignalSpy told(m_client, &protocolClient::sigSendErrMsgShowUi);
    NoRandomData noRandom;
    if (inLibrary)
        QUtil::setRandomDataProvider(&noRandom);
    else
        pdfTools::failNextEncryptionForTests();
    const QVector<QString> scanned = scans(2);
    QVector<QString> out;
    const bool converted = m_client->bDoCovert1200DpiPic(scanned, m_dst->path(), "pdf", out);
    // Reset before the first check: a failing QVERIFY returns at once, and libqpdf would keep a
    // pointer to the local noRandom. That is also why the result is held in converted first.
    QUtil::setRandomDataProvider(nullptr);
    QVERIFY(!converted);
    QCOMPARE(out, scanned);
    for (const QString& s : scanned)
        QVERIFY(QFile::exists(s));
    // A PDF here would be one without the requested protection.
    QVERIFY(!QFile::exists(m_dst->filePath("scan_1.pdf")));
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().at(0).toString(), convertTools::pdfPasswordFailText("english"));
    QCOMPARE(told.first().at(1).toInt(), -1);
}

void tst_convertprograms::pdfToJpg_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("three pages") << "doc.pdf" << 3 << QStringList{"doc_1.jpg", "doc_2.jpg", "doc_3.jpg"};
    // Ghostscript also replaces "%d" in output names by the page number, so the percent signs must
    // come through unchanged.
    QTest::newRow("percent in name") << "d%d%s.pdf" << 2 << QStringList{"d%d%s_1.jpg", "d%d%s_2.jpg"};
    QTest::newRow("a dot in the name stays") << "a.b.pdf" << 1 << QStringList{"a.b_1.jpg"};
}

void tst_convertprograms::pdfToJpg()
{
    QFETCH(QString, name);
    QFETCH(int, pages);
    QFETCH(QStringList, expected);
    const QString pdf = m_dst->filePath(name);
    QVERIFY(makePdf(pdf, pages));
    const QVector<QString> out = m_client->convertPdfToJpg(pdf, "150");
    QCOMPARE(fileNames(out), expected);
    for (int k = 0; k < out.size(); ++k) {
        const QImage image(out.at(k));
        // One inch at the requested 150 dpi is 150 x 150 pixels.
        QCOMPARE(image.size(), QSize(150, 150));
        // The colour of the middle pixel identifies the page, so this checks the order. JPEG
        // shifts colours slightly, hence the margin of 10 in hue.
        QVERIFY(qAbs(image.pixelColor(75, 75).hue() - pageColour(k + 1).hue()) <= 10);
    }
    QVERIFY(!QFile::exists(pdf));
}

void tst_convertprograms::pdfToJpgFailuresKeepPdf_data()
{
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QString>("gs");
    QTest::addColumn<QString>("pdfinfo");

    // The text begins with digits but carries a second Ghostscript option, so reading just the
    // leading 600 would wrongly accept it.
    QTest::newRow("resolution not a number") << "600 -sDEVICE=txtwrite" << "" << "";
    QTest::newRow("Ghostscript fails") << "150" << "exit 1" << "";
    QTest::newRow("Ghostscript hangs") << "150" << "exec sleep 30" << "";
    QTest::newRow("no page count") << "150" << "" << "echo 'Title: x'";
}

void tst_convertprograms::pdfToJpgFailuresKeepPdf()
{
    QFETCH(QString, resolution);
    QFETCH(QString, gs);
    QFETCH(QString, pdfinfo);
    if (!gs.isEmpty())
        processRunner::setProgramPath("gs", standIn(m_bin->path(), "gs", gs));
    if (!pdfinfo.isEmpty())
        processRunner::setProgramPath("pdfinfo", standIn(m_bin->path(), "pdfinfo", pdfinfo));
    // Ends the hanging Ghostscript long before its sleep 30 is over.
    convertTools::setBounds({300, 0, 1000});
    const QString pdf = m_dst->filePath("doc.pdf");
    QVERIFY(makePdf(pdf, 2));
    QVERIFY(m_client->convertPdfToJpg(pdf, resolution).isEmpty());
    QVERIFY(QFile::exists(pdf));
}

void tst_convertprograms::pdfPages_data()
{
    QTest::addColumn<QString>("pdfinfo"); // empty: the real one on a 3-page PDF
    QTest::addColumn<int>("expected");

    QTest::newRow("real pdfinfo") << "" << 3;
    // The first matching line counts: 12 is expected, not the 99 that follows.
    QTest::newRow("label, blanks and 12") << "echo 'Producer: x'; echo 'Pages:          12'; echo 'Pages: 99'" << 12;
    QTest::newRow("last number of the line") << "echo 'Pages: 3 12'" << 12;
    QTest::newRow("no pages line") << "echo 'Title: 7'" << 0;
    QTest::newRow("line without number") << "echo 'Pages: many'" << 0;
    // The printed 4 must be ignored because the exit code reports failure; 0 stands for an unknown
    // count.
    QTest::newRow("failed run") << "echo 'Pages: 4'; exit 1" << 0;
}

void tst_convertprograms::pdfPages()
{
    QFETCH(QString, pdfinfo);
    QFETCH(int, expected);
    if (!pdfinfo.isEmpty())
        processRunner::setProgramPath("pdfinfo", standIn(m_bin->path(), "pdfinfo", pdfinfo));
    const QString pdf = m_dst->filePath("doc.pdf");
    QVERIFY(makePdf(pdf, 3));
    QCOMPARE(m_client->getPdfPages(pdf), expected);
}

QTEST_MAIN(tst_convertprograms)
#include "tst_convertprograms.moc"
