// The settings window's life cycle, frame, screen fit and captions.

#include "settings/setting.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "common/sharedSkins.h"
#include "common/uiTranslation.h"
#include "customControl/framelessFrame.h"
#include "preview/previewStore.h"
#include "customControl/screenPlacement.h"
#include "settings/settingSkins.h"
#include "ui_setting.h"

#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTextStream>
#include <algorithm>
#include <utility>

namespace {

framelessFrame::Options frameOptions()
{
    framelessFrame::Options o;
    o.translucency = framelessFrame::TranslucentUnlessUosOrAstra;
    o.titleButtons = false; // the window connects its own slots
    o.zoneFromPointer = true;
    // The tab widget's own page stack too, so that hovering the edges over
    // the pages reaches the frame.
    o.trackedChildren = QStringList{QStringLiteral("wi"),         QStringLiteral("wiTitle"),
                                    QStringLiteral("tabScanSet"), QStringLiteral("tabPreSet"),
                                    QStringLiteral("tabScanTest"), QStringLiteral("tabSysSet"),
                                    QStringLiteral("tabWi"),      QStringLiteral("qt_tabwidget_stackedwidget")};
    return o;
}

} // namespace

// Goes with the application's end; asked for after that, a new one is made.
setting* setting::getInstanceEx()
{
    static QPointer<setting> instance;
    if (!instance) {
        KLOG_WARN("new setting instace");
        instance = new setting(nullptr);
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, instance.data(), &QObject::deleteLater);
    }
    return instance.data();
}

// A window that outlived the application object would be destroyed without
// it; this one goes with the application's end instead.
setting* setting::getInstance()
{
    static QPointer<setting> instance;
    if (!instance) {
        instance = new setting(nullptr);
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, instance.data(), &QObject::deleteLater);
    }
    return instance.data();
}

setting::setting(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_setting)
{
    qRegisterMetaType<pScannerParam>("pScannerParam");
    qRegisterMetaType<PicNameInfos>("PicNameInfos");

    ui->setupUi(this);
    screenPlacement::seeThroughScrollAreas(this);
    for (QComboBox* box : findChildren<QComboBox*>()) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        m_formComboItems.append({box, items});
    }

    // Translucency (not on UnionTech or Astra), the frameless flag, mouse
    // tracking, dragging, resizing, the double click and the painting.
    m_sysType = kyvCommon::getSystemType();
    m_frame = new framelessFrame(this, frameOptions());
    connect(ui->btnMin, &QPushButton::clicked, this, &setting::onMinimizeClicked);
    connect(ui->btnMax, &QPushButton::clicked, this, &setting::onMaximizeClicked);
    connect(ui->btnQuit, &QPushButton::clicked, this, &setting::onCloseClicked);
    for (QWidget* page : {ui->tabScanSet, ui->tabPreSet, ui->tabScanTest, ui->tabSysSet})
        page->installEventFilter(this);

    m_skinType = kyvCommon::getUiSkinType();
    if (m_skinType == 1)
        KLOG_WARN("set ui qss red");
    if (m_skinType >= 0 && m_skinType <= 2) {
        setStyleSheet(QString());
        ui->wi->setStyleSheet(QString());
        setStyleSheet(settingSkins::skinSheet(m_skinType));
    }
    ui->comColorMode->setFocus(Qt::OtherFocusReason);
    KLOG_WARN("set ui qss set ok");
    // Every tab shows whole (no scroll arrows): the window is at least as
    // wide as its tab bar (showCentred gives way on a narrow screen).
    ui->tabWi->setUsesScrollButtons(false);

    refreshDPI();

    // A picture shown never sizes the window: the labels take the room the
    // page gives them, whatever the picture's size.
    for (QLabel* view : {ui->labelView, ui->labelViewTest})
        view->setMinimumSize(1, 1);
    // The system settings scroll where the window is low: the room below
    // them (a spacer, the row of the confirm button) takes no more than it
    // needs, the settings all the rest.
    ui->verticalSpacer_3->changeSize(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    ui->gridLayout_8->setRowStretch(1, 0);
    ui->gridLayout_8->setRowStretch(2, 0);
    // The test picture in the middle of its room (fitted to its height or
    // its width, it leaves a band on the other sides).
    ui->labelViewTest->setAlignment(Qt::AlignCenter);

    ui->comImpermeability->hide();
    ui->labImper->hide();
    ui->btnGetTestPicRoiNot->hide();
    hideEmptyRows();
    alignCaptions();

    paramCh = &m_ownParamCh;
    paramEn = &m_ownParamEn;
}

setting::~setting()
{
    delete ui;
    KLOG_INFO("del setting..");
}

// --- Frame --------------------------------------------------------------------

void setting::onMinimizeClicked()
{
    m_frame->onMinimizeClicked();
}

void setting::onMaximizeClicked()
{
    m_frame->onMaximizeClicked();
}

void setting::onCloseClicked()
{
    close();
}

void setting::setCursorShape(int zone)
{
    m_frame->setCursorShape(zone);
}

int setting::getZoneColumn(const QPoint& p)
{
    return framelessFrame::edgeZone(p, size()) % 10;
}

int setting::getZoneCode(const QPoint& p, int column)
{
    return framelessFrame::edgeZone(p, size()) / 10 * 10 + column;
}

// Inside the pages (Chinese interface only) a resize cursor left over from
// the frame gives way to the arrow. Never consumes an event.
bool setting::eventFilter(QObject* watched, QEvent* event)
{
    if (kyvCommon::getLanguage() != languageChinese)
        return false;
    if (event->type() == QEvent::MouseMove
        && (watched == ui->tabScanSet || watched == ui->tabPreSet || watched == ui->tabSysSet
            || watched == ui->tabScanTest)) {
        setCursor(Qt::ArrowCursor);
        if (watched == ui->tabScanTest) {
            ++m_testMoveCount;
            qDebug() << "tabScanTest_2 MouseMove............ " << m_testMoveCount;
        }
    }
    QWidget::eventFilter(watched, event);
    return false;
}

void setting::closeEvent(QCloseEvent* event)
{
    qDebug() << "set ui " << event;
    KLOG_INFO("close scan set ui event ");
    QWidget::closeEvent(event); // accepted: the window is only hidden
}

// A window session ends: an unwritable file is told again in the next one.
void setting::hideEvent(QHideEvent* event)
{
    m_unwrittenTold.clear();
    QWidget::hideEvent(event);
}

void setting::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

// Loads a style sheet from a text file: its words joined by line breaks; the
// seven characters from index 20 name the palette's colour.
void setting::readFileLines(const QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QTextStream in(&file);
    QStringList words;
    while (!in.atEnd()) {
        QString word;
        in >> word;
        if (!word.isEmpty())
            words << word;
    }
    const QString sheet = words.join(QLatin1Char('\n'));
    QColor colour;
    colour.setNamedColor(sheet.mid(20, 7));
    setPalette(QPalette(colour));
    setStyleSheet(sheet);
}

// --- Screen fit -----------------------------------------------------------------

void setting::showCentred(const QRect& area)
{
    const auto useScrollButtons = [this](bool use) {
        ui->tabWi->setUsesScrollButtons(use);
        screenPlacement::newSizeAsked(ui->tabWi);
    };
    // The tab bar of the pages shown now (the image-test page only in test
    // mode), whole when the window may be that wide.
    ensurePolished();
    const QRect within = area.isEmpty() ? screenPlacement::availableArea(this) : area;
    // The pages' whole width where the area has room (the tab bar's own need
    // apart); their height scrolls as the window's height allows (a page
    // narrowed on a small screen grows higher, so its height is never kept).
    // The scan-parameter groups side by side, or one above the other where
    // the area is narrower than the two.
    useScrollButtons(true);
    ui->horizontalLayout_2->setDirection(QBoxLayout::LeftToRight);
    if (!(screenPlacement::scrollOnlyWhenNeeded(this, within, Qt::Horizontal) & Qt::Horizontal)) {
        ui->horizontalLayout_2->setDirection(QBoxLayout::TopToBottom);
        screenPlacement::scrollOnlyWhenNeeded(this, within, Qt::Horizontal);
    }
    // The tabs as wide as the skin makes them, unless that is too wide for
    // the area: then they all give up their share of the excess (never their
    // captions' room); scroll arrows only where even that fails.
    QTabBar* tabs = ui->tabWi->tabBar();
    tabs->setStyleSheet(QString());
    useScrollButtons(false);
    int needed = minimumSizeHint().width();
    if (needed > within.width() && tabs->count() > 0) {
        const int share = (needed - within.width() + tabs->count() - 1) / tabs->count();
        tabs->setStyleSheet(settingSkins::tabWidthRule(std::max(0, settingSkins::kTabWidth - share)));
        screenPlacement::newSizeAsked(ui->tabWi);
        needed = minimumSizeHint().width();
    }
    useScrollButtons(needed > within.width());
    if (needed > within.width())
        KLOG_INFO("set ui tabs need {} of {} width, scroll arrows shown", needed, within.width());
    // As large as the pages' texts ask (long captions and items of a
    // language), and as wide as the whole tab bar asks (as many tabs shown
    // as the area holds where it scrolls), where the area has room; centre()
    // keeps it inside.
    resize(size().expandedTo(sizeHint()).expandedTo(QSize(needed, 0)));
    screenPlacement::centre(this, within);
    show();
    raise();
}

void setting::scaleChildGeometryXY(QWidget* widget, double scaleX, double scaleY)
{
    framelessFrame::scaleChildGeometry(*widget, scaleX, scaleY);
}

void setting::scaleChildGeometry(QWidget* widget, double scale)
{
    framelessFrame::scaleChildGeometry(*widget, scale, scale);
}

// Scales the window once by the first screen's logical DPI, within the work
// area the main window stored (or the primary screen's, when none is stored).
// Without a screen the window keeps the form's size.
void setting::refreshDPI()
{
    const int uiW = kyvCommon::getUiWidth();
    const int uiH = kyvCommon::getUiHeight();
    KLOG_INFO("pc dpi width {} height is {}", uiW, uiH);
    std::optional<settingSkins::ScreenFacts> screen;
    if (QGuiApplication::screens().isEmpty()) {
        KLOG_WARN("no screen, set ui keeps its size");
    } else {
        screen = settingSkins::ScreenFacts{framelessFrame::firstScreenDpi(),
                                           QGuiApplication::primaryScreen()->availableGeometry().size()};
        if (uiW <= 0 || uiH <= 0)
            KLOG_INFO("no work area stored, use screen {} {}", screen->available.width(), screen->available.height());
        KLOG_INFO("set ui dpi scale is {}", screen->dpi);
        KLOG_INFO("set ui dpi objectRate is {}", settingSkins::dpiRate(screen->dpi));
    }
    const int w = width();
    const int h = height();
    const auto fit = settingSkins::screenFit(uiW, uiH, screen, w, h);
    if (!fit)
        return;
    if (fit->capped)
        KLOG_INFO("wi scale {} hei scale {}", fit->xFactor, fit->yFactor);
    scaleChildGeometryXY(this, fit->xFactor, fit->yFactor);
    KLOG_INFO("set ui width {} scale {} height {} scale {}", w, fit->xFactor, h, fit->yFactor);
    resize(fit->width, fit->height);
    KLOG_INFO("reset set ui width {} height {}", fit->width, fit->height);
}

// --- Captions -------------------------------------------------------------------

void setting::setCaptions(const QString& language)
{
    struct Caption {
        QString setting::*member;
        const char* english;
        const char* chinese;
        const char* russian;
    };
    static const Caption table[] = {
        {&setting::m_strNone, "none", "无", "Нет"},
        {&setting::m_strAuto, "auto", "自动", "Авто"},
        {&setting::m_strFeeder, "feeder", "送稿器", "Автоподатчик"},
        {&setting::m_strPlaten, "platen", "玻璃台", "Планшет"},
        {&setting::m_strSkipBlank, "skip blank page", "跳过空白页", "Пропустить пустую страницу"},
        {&setting::m_strFullColor, "fullcolor", "彩色", "Цвет"},
        {&setting::m_strGrayscale, "grayscale", "灰度", "Степень серого"},
        {&setting::m_strMonochrome, "monochrome", "黑白", "Чёрно - белый"},
        {&setting::m_strScanTips, "tips:color 100dpi:100 pages 300dpi:85 pages 600dpi:55 pages",
         "备注：彩色100dpi:可扫100页 300dpi:可扫85页 600dpi:可扫55页",
         "Подсказка: Цвет 100dpi: 100 cтраниц; 300dpi: 85 cтраниц; 600dpi: 55 страниц"},
        {&setting::m_strWarnTitle, "warn", "提示", "Подсказка"},
        {&setting::m_strNoCfgFile, "not find config file", "没有找到配置文件", "Не найден профиль"},
        {&setting::m_strDel, "del", "删除", "Убрать"},
        {&setting::m_strSave, "save", "保存", "Сохранить"},
        {&setting::m_strText, "text", "文本", "Текст"},
        {&setting::m_str600DpiMsg, "600dpi Color scanning Please select jpeg/pdf format",
         "600dpi彩色扫描、请使用jpeg/pdf格式", "600dpi Цвет сканирование,Выберите формат jpeg/pdf"},
        {&setting::m_strMonoPdfMsg, "Color mode black and white - please scan in PDF format",
         "色彩模式黑白--请使用pdf格式扫描", "Черно - белый - используйте формат pdf для сканирования"},
        {&setting::m_strLegalMsg, "legal size please use the feeder to scan", "legal 尺寸 请选择送稿器扫描",
         "legal Размер, Сканирование пожалуйста Автоподатчик"},
        {&setting::m_strJpgFirstMsg, "Please scan generate jpg first", "请先扫描生成jpg", "Сначала сканируйте JPG"},
        {&setting::m_strInvoice, "invoice", "发票纵向", "Счета - фактуры"},
        {&setting::m_strInvoiceR, "invoice_r", "发票横向", "Горизонтальный счет"},
        {&setting::m_strSimplex, "simplex", "单面", "Односторонний"},
        {&setting::m_strDuplex, "duplex", "双面", "Двусторонний"},
        {&setting::m_strEncryptPdf, "encrypt Pdf", "加密Pdf", "Шифрование Pdf"},
        {&setting::m_strCompactPdf, "compact Pdf", "压缩Pdf", "Сжатие Pdf"},
        {&setting::m_strSearchablePdf, "searchable Pdf", "可搜索Pdf", "Поиск Pdf"},
        {&setting::m_strYes, "yes", "是", "Да"},
        {&setting::m_strNo, "no", "否", "Нет"},
        {&setting::m_strCancel, "cacel", "取消", "Отмена"},
        {&setting::m_strClearPicsAsk, "is need clear scan pic?", "需要清空图片吗",
         "уверены, что хотите удалить изображения?"},
        {&setting::m_strSelectFolder, "Select folder", "选择文件夹", "Выбрать папку"},
        {&setting::m_strPdfPwdRules,
         "Encrypt PDF password rules, passwords are uppercase and lowercase letters or numbers, with a length of 0-32",
         "加密pdf密码规则、密码是大小写字母或者数字、长度为0-32",
         "Правила шифрования PDF, пароль - это буква или число, длина 0-32"},
        // %1 the limit, %2 the length of the password typed
        {&setting::m_strPdfPwdTooLong,
         "The PDF password is too long: it may have at most %1 letters or digits, this one has %2.",
         "PDF密码过长：最多%1个字母或数字，当前为%2个。",
         "Пароль PDF слишком длинный: допускается не более %1 букв или цифр, а в этом %2."},
        {&setting::m_strLogArchiveRefused,
         "scan-log.zip in the chosen folder is not a file that may be replaced: nothing was exported, please choose "
         "another folder",
         "所选文件夹中的scan-log.zip不是可替换的文件，未导出日志，请选择其他文件夹",
         "scan-log.zip в выбранной папке нельзя заменить: журналы не выгружены, выберите другую папку"},
        {&setting::m_strLogExportFailed,
         "The logs could not be exported: the log folder or scan-log.zip could not be used",
         "日志导出失败：无法使用日志文件夹或scan-log.zip",
         "Не удалось выгрузить журналы: папка журналов или scan-log.zip недоступны"},
        {&setting::m_strPreviewNoAnswer, "The scanner did not answer the preview scan, please check the device",
         "扫描仪未响应预览扫描，请检查设备", "Сканер не ответил на предварительное сканирование, проверьте устройство"},
        {&setting::m_strPreviewNotPicture, "The preview page is not a picture.", "预览页不是图片。",
         "Страница предпросмотра не является изображением."},
        {&setting::m_strPreviewIncomplete, "The preview page arrived incomplete: only part of it is shown.",
         "预览页接收不完整：只显示了其中一部分。",
         "Страница предпросмотра получена не полностью: показана только её часть."},
        // %1 why the folder cannot be used
        {&setting::m_strPreviewNoFolder, "No preview was taken: there is no private folder for its page (%1).",
         "未进行预览：没有可存放预览页的私有文件夹（%1）。",
         "Предпросмотр не выполнен: нет личной папки для его страницы (%1)."},
        {&setting::m_strSettingsNotSaved,
         "The settings could not be saved in %1 (%2): the choice holds only until the program ends",
         "设置无法保存到%1（%2）：所做选择仅在本次运行中有效",
         "Не удалось сохранить настройки в %1 (%2): выбор действует только до закрытия программы"},
    };
    for (const Caption& c : table) {
        const char* text = language == languageEnglish ? c.english
                           : language == languageRussian ? c.russian
                                                         : c.chinese;
        this->*c.member = QString::fromUtf8(text);
    }
}

// A refill reaches neither the language nor the skin handler, and leaves
// both boxes as the language and the skin ask.
void setting::retranslateForm()
{
    const bool shown = std::exchange(m_bLanguageShown, false);
    const QSignalBlocker languageBox(ui->cbLanguage);
    for (const auto& entry : qAsConst(m_formComboItems)) {
        QStringList items;
        for (const QString& source : entry.second)
            items << QCoreApplication::translate("setting", source.toUtf8().constData());
        entry.first->clear();
        entry.first->insertItems(0, items);
    }
    ui->retranslateUi(this);
    showLanguageAndSkin();
    m_bLanguageShown = shown;
}

// English alone when [Language] UiShowOne asks for it, else the language's
// entry; the skin's entry (red for the red skin without logo).
void setting::showLanguageAndSkin()
{
    const QString language = kyvCommon::getLanguage();
    const QSignalBlocker languageBox(ui->cbLanguage);
    if (language == languageEnglish) {
        if (kyvCommon::getUiShowOne().toUpper() == QLatin1String("YES")) {
            KLOG_WARN("only show english choose");
            ui->cbLanguage->clear();
            ui->cbLanguage->addItem(QStringLiteral("English"));
        } else {
            ui->cbLanguage->setCurrentIndex(1);
            KLOG_WARN("show all Language choose");
        }
    } else {
        ui->cbLanguage->setCurrentIndex(settingSkins::languageIndex(language));
    }

    const QSignalBlocker skinBox(ui->comSkin);
    int skin = kyvCommon::getUiSkinType();
    if (skin == 2) {
        KLOG_INFO("red no jiv logo");
        skin = 1;
    }
    ui->comSkin->setCurrentIndex(skin);
}

// Everything that follows the interface language: captions, the form's
// translation, what is hidden, the plain sheets, the language and skin boxes.
void setting::initLanguageShow()
{
    const QString language = kyvCommon::getLanguage();
    KLOG_INFO("ishow is {}", language);
    m_bLanguageShown = false;

    sharedSkins::hideNamed(this, settingSkins::alwaysHiddenWidgets());

    QStringList rules;
    if (sharedSkins::usesPlainSheets(kyvCommon::getUiShowUseQss())) {
        KLOG_INFO("set ui set qss");
        rules = settingSkins::plainRules() + settingSkins::plainFitRules();
        sharedSkins::setSheetOfNamed(this, settingSkins::plainSheetWidgets(), sharedSkins::sheet(rules));
    }
    if (language == languageEnglish) {
        KLOG_INFO("english show not need roi function");
    } else if (language == languageRussian) {
        KLOG_INFO("russian not need roi function");
        rules << settingSkins::russianButtonRule();
        sharedSkins::setSheetOfNamed(this, settingSkins::russianButtonWidgets(), sharedSkins::sheet(rules));
    }
    sharedSkins::hideNamed(this, settingSkins::languageHiddenWidgets(language));
    setCaptions(language);

    uiTranslation::retranslateOnce(language, [this] { retranslateForm(); });
    alignCaptions();
    m_bLanguageShown = true;
}

// The captions of each group of the scan-parameter page share one width, the
// widest caption's of the language and the look, so that their frames line up
// and no caption runs into its frame; every field then starts at one place (no
// splitter keeps a handle between them).
void setting::alignCaptions()
{
    for (QWidget* group : {static_cast<QWidget*>(ui->gbScanParSet), static_cast<QWidget*>(ui->gbScanParSetEx)}) {
        const QList<QSplitter*> rows = group->findChildren<QSplitter*>();
        int width = 0;
        for (QSplitter* row : rows) {
            row->setHandleWidth(0);
            QWidget* caption = row->widget(0);
            caption->setMinimumWidth(0);
            caption->setMaximumWidth(QWIDGETSIZE_MAX);
            caption->ensurePolished();
            if (!caption->isHidden())
                width = std::max(width, caption->sizeHint().width());
        }
        for (QSplitter* row : rows) {
            row->widget(0)->setFixedWidth(width);
            row->setStretchFactor(0, 0);
            row->setStretchFactor(1, 1);
        }
    }
}

// A line of the scan-parameter page whose caption and field are both hidden
// goes too, so that the group's lines share its height; it comes back with them.
void setting::hideEmptyRows()
{
    for (QWidget* group : {static_cast<QWidget*>(ui->gbScanParSet), static_cast<QWidget*>(ui->gbScanParSetEx)}) {
        for (QSplitter* row : group->findChildren<QSplitter*>()) {
            bool shows = false;
            for (int i = 0; i < row->count(); ++i)
                shows = shows || !row->widget(i)->isHidden();
            row->setVisible(shows);
        }
    }
}

// Each list of the scan-parameter page at least as wide as its longest entry
// needs beside its arrow, as its look draws it; after the lists are filled.
void setting::fitListWidths()
{
    for (QWidget* group : {static_cast<QWidget*>(ui->gbScanParSet), static_cast<QWidget*>(ui->gbScanParSetEx)}) {
        for (QComboBox* box : group->findChildren<QComboBox*>()) {
            box->ensurePolished();
            QStyleOptionComboBox option;
            option.initFrom(box);
            const QRect field =
                box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
            int widest = 0;
            for (int i = 0; i < box->count(); ++i)
                widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
            box->setMinimumWidth(widest + box->width() - field.width() + 2);
        }
    }
}
