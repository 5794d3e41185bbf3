// The settings window's scan-parameter option lists and value maps: the
// records handed over by the main window, the generic builder, and the boxes
// set from a stored record.

#include "settings/setting.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/uiTranslation.h"
#include "settings/settingScanRules.h"
#include "ui_setting.h"

#include <QCoreApplication>
#include <utility>

using settingScanRules::indexOf;
using settingScanRules::valueAt;

namespace {

// Keys for the two bool fields of the record, Impermeability and NextScanDialog, whose maps are
// keyed by text. The lower case matters: map look-ups tell "yes" from "Yes".
const QString kYes = QStringLiteral("yes");
const QString kNo = QStringLiteral("no");

// The form's exposure-mode items (translation sources, context "setting").
const char* const kFormExposureModes[] = {"文本", "文本打印照片", "打印照片", "文本照片", "照片"};

// K is settled by the map alone, which is why callers can pass a plain braced list. The whole map
// is replaced, so nothing of an earlier list stays.
template <typename K>
void fillMap(QMap<K, int>& map, const QList<K>& keys)
{
    map = settingScanRules::positions(keys);
}

QStringList comboItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

// --- Records handed over by the main window -----------------------------------

void setting::getScanParCh(pScannerParam param)
{
    // Only the pointer is kept: handlers that write the record back change the caller's own
    // record, which must outlive its use here. The boxes are not refreshed.
    paramCh = param;
}

void setting::getScanParEn(pScannerParam param)
{
    paramEn = param;
}

// Both pointers are set before the boxes, because a changing box runs its handler at once and that
// handler works on the records.
void setting::getScanSetThenShow(pScannerParam paramEnIn, pScannerParam paramChIn)
{
    paramEn = paramEnIn;
    paramCh = paramChIn;
    setUiFromScanParam();
}

// --- Building the lists ----------------------------------------------------------

void setting::clearAllMaps()
{
    KLOG_INFO("clear all maps");
    // An empty map means "list not built": settleEntry then logs no warning and calls no handler
    // itself.
    for (QMap<QString, int>* map :
         {&mapColorMode, &mapOriginalSource, &mapOriginalSize, &mapDuplexMode, &mapFileFormat, &mapExposureMode,
          &mapCompression, &mapCompressionRatio, &mapRotation, &mapDuplexDir, &mapSpecialMode, &mapImpermeability,
          &mapOriginalMedium, &mapNextScanDialog})
        map->clear();
    // Keyed by number, so this map has another type than those in the loop.
    mapResolution.clear();
    mapExposureLevel.clear();
}

// Fills maps only and touches no box. Position is the sole link between a key and its caption, so
// the entries of the matching boxes must stand in the order of these value lists.
void setting::fillSharedMaps()
{
    const settingScanRules::SharedOptionValues& values = settingScanRules::sharedOptionValues();
    mapExposureLevel = settingScanRules::positions(values.exposureLevels);
    mapCompression = settingScanRules::positions(values.compressions);
    mapCompressionRatio = settingScanRules::positions(values.compressionRatios);
    mapRotation = settingScanRules::positions(values.rotations);
    mapDuplexDir = settingScanRules::positions(values.duplexDirs);
    mapImpermeability = settingScanRules::positions(values.impermeability);
    mapOriginalMedium = settingScanRules::positions(values.originalMedia);
    mapNextScanDialog = settingScanRules::positions(values.nextScanDialog);
}

// Signals are off because clear and addItems both move the current index, and the handlers would
// write those passing entries into the record. The box ends on its first entry without its handler
// having run; setUiFromScanParam brings box and record together afterwards.
void setting::rebuildCombo(QComboBox* box, const QStringList& entries)
{
    box->blockSignals(true);
    box->clear();
    box->addItems(entries);
    box->blockSignals(false);
}

bool setting::isQ5700Model() const
{
    return kyvCommon::checkIsRightDevice(kyvCommon::getQ5700Models(), kyvCommon::getDeviceName());
}

// More than a query: on system type 5 it also withdraws the 1200 offer, in the common settings and
// through set1200Dpi, before it answers false.
bool setting::use1200Dpi()
{
    if (!kyvCommon::getDpi1200())
        return false;
    KLOG_WARN("rs4 device add dpi 1200");
    if (m_sysType == 5) {
        KLOG_WARN("win7 32 not use 1200 dpi");
        kyvCommon::setDpi1200(QStringLiteral("NO"));
        set1200Dpi(false);
        return false;
    }
    return true;
}

// The translation file is installed only while the captions are applied, so
// it is loaded again for this look-up.
QStringList setting::formExposureModeItems()
{
    QStringList items;
    // The callback fills a local by reference, so it has to run before retranslateOnce returns.
    uiTranslation::retranslateOnce(kyvCommon::getLanguage(), [&items] {
        for (const char* source : kFormExposureModes)
            items << QCoreApplication::translate("setting", source);
    });
    return items;
}

// The lists of every device outside the RS4 family.
void setting::initSetUiShowEn()
{
    KLOG_INFO("init set ui show en");
    clearAllMaps();

    ui->laPdfPassWord->show();
    ui->lePassWord->show();
    // Unlocked here for every model. On a Q5700 model setUiFromScanParam takes the enabled box as
    // a reason to run its handler again, so that call has to follow this one.
    ui->comPlatenScan->setEnabled(true);

    // Captions and keys are two parallel lists: m_strGrayscale is entry 2 and "grayscale" is key
    // 2. An entry added or moved in one must be added or moved in the other.
    rebuildCombo(ui->comColorMode, {m_strAuto, m_strFullColor, m_strGrayscale, m_strMonochrome});
    fillMap(mapColorMode, {QStringLiteral("auto"), QStringLiteral("fullcolor"), QStringLiteral("grayscale"),
                           QStringLiteral("monochrome")});
    KLOG_INFO("init comColorMode....");

    fillMap(mapOriginalSource, {QStringLiteral("auto"), QStringLiteral("platen"), QStringLiteral("feeder")});
    rebuildCombo(ui->comOriginalSource, {m_strAuto, m_strPlaten, m_strFeeder});

    fillMap(mapDuplexMode, {QStringLiteral("simplex"), QStringLiteral("duplex")});
    rebuildCombo(ui->comDuplexMode, {m_strSimplex, m_strDuplex});

    fillMap(mapResolution, {100, 150, 200, 300, 400, 600});
    QStringList resolutions{QStringLiteral("100"), QStringLiteral("150"), QStringLiteral("200"),
                            QStringLiteral("300"), QStringLiteral("400"), QStringLiteral("600")};
    if (use1200Dpi()) {
        KLOG_WARN("vk7 device add dpi 1200");
        // The six resolutions above hold positions 0 to 5, so 1200 gets 6, matching the caption
        // appended last. Another resolution in the base list would shift this number.
        mapResolution.insert(1200, 6);
        resolutions << QStringLiteral("1200");
    }
    rebuildCombo(ui->comResolution, resolutions);

    ui->comFileFormat->blockSignals(true);
    ui->comFileFormat->clear();
    mapFileFormat.clear();
    const QStringList formats =
        settingScanRules::fileFormats(kyvCommon::getDeviceName(), kyvCommon::getOriDeviceColor(),
                                      kyvCommon::getOriFileFormatColor(), kyvCommon::getOriFileFormatVk7());
    for (const QString& format : formats) {
        // The count is read before the item is added and so equals the position the item is about
        // to take: 0 for the first format, 1 for the second. Read after addItem, each key would
        // point one entry too far.
        mapFileFormat.insert(format, ui->comFileFormat->count());
        if (format == QLatin1String("encrypt_pdf"))
            ui->comFileFormat->addItem(m_strEncryptPdf);
        else if (format == QLatin1String("compact_pdf"))
            ui->comFileFormat->addItem(m_strCompactPdf);
        else if (format == QLatin1String("ocr_pdf"))
            ui->comFileFormat->addItem(m_strSearchablePdf);
        else
            ui->comFileFormat->addItem(format);
    }
    ui->comFileFormat->blockSignals(false);

    // Same order as kFormExposureModes: "print_photo" is key 2, and the third form item is its
    // caption.
    fillMap(mapExposureMode, {QStringLiteral("text"), QStringLiteral("text_print_photo"),
                              QStringLiteral("print_photo"), QStringLiteral("text_photo"), QStringLiteral("photo")});
    const QStringList exposureModes = formExposureModeItems();
    // A box that already holds these items is left alone and keeps its current entry; a rebuild
    // would put it back on the first.
    if (comboItems(ui->comExposureMode) != exposureModes)
        rebuildCombo(ui->comExposureMode, exposureModes);

    const QStringList sizes{QStringLiteral("auto"), QStringLiteral("a5"),  QStringLiteral("a5_r"),
                            QStringLiteral("b5"),   QStringLiteral("b5_r"), QStringLiteral("a4"),
                            QStringLiteral("a4_r"), QStringLiteral("b4"),  QStringLiteral("a3"),
                            QStringLiteral("8k"),   QStringLiteral("16k"), QStringLiteral("16k_r")};
    fillMap(mapOriginalSize, sizes);
    // Only "auto" has a translated caption; the other sizes show their keys. Taking one entry off
    // and putting one in front keeps the positions: "a4" is 5 in both lists.
    rebuildCombo(ui->comOriginalSize, QStringList{m_strAuto} + sizes.mid(1));

    fillSharedMaps();

    fillMap(mapSpecialMode, {QStringLiteral("none"), QStringLiteral("blank_page_skip")});
    rebuildCombo(ui->comSpecialMode, {m_strNone, m_strSkipBlank});

    rebuildCombo(ui->comPlatenScan, {m_strYes, m_strNo});
}

// --- Showing a stored record ------------------------------------------------------

template <typename K>
void setting::settleEntry(QComboBox* box, const QMap<K, int>& map, int index, K JivScannerParam::*field,
                          const char* key, void (setting::*handler)(const QString&))
{
    // Logged first, because the handler run below may overwrite the stored value that the message
    // names.
    if (!map.isEmpty() && !map.contains(paramEn->*field))
        KLOG_WARN("stored {} {} is not offered, {} taken", key, paramEn->*field, valueAt(map, index));
    // A real change of index sends the signal that runs the handler, hence the return: going on
    // could run it twice.
    if (box->currentIndex() != index) {
        box->setCurrentIndex(index);
        return;
    }
    // Qt sends no signal when the index stays, so a stored value that differs from the entry shown
    // would survive unnoticed. Say 250 is stored and index is 0, where the box already stands: the
    // entry means 100, so the handler is called directly to settle the record.
    if (map.isEmpty() || index < 0 || paramEn->*field == valueAt(map, index))
        return;
    (this->*handler)(box->currentText());
}

// The template's body is in this source file; this instantiation lets other source files link to
// the QString form.
template void setting::settleEntry<QString>(QComboBox*, const QMap<QString, int>&, int, QString JivScannerParam::*,
                                            const char*, void (setting::*)(const QString&));

// Each step reads the record as the handlers of the steps before left it: a
// change of a box runs its handler at once, which writes the record back. A
// stored value the lists lack settles to the entry shown. The rules' messages
// wait for the end, each shown once.
bool setting::setUiFromScanParam()
{
    // The position is looked up when each step runs, not beforehand, so it reflects what earlier
    // handlers wrote.
    const auto show = [this](QComboBox* box, const auto& map, auto field, const char* key, auto handler) {
        settleEntry(box, map, indexOf(map, paramEn->*field), field, key, handler);
    };
    // A counter, not a flag: if a handler leads back into this method, only the outermost run
    // brings it to 0 and tells the held messages.
    ++m_showingStored;
    show(ui->comColorMode, mapColorMode, &JivScannerParam::ColorMode, "ColorMode",
         &setting::on_comColorMode_currentIndexChanged);
    show(ui->comOriginalSource, mapOriginalSource, &JivScannerParam::OriginalSource, "OriginalSource",
         &setting::on_comOriginalSource_currentIndexChanged);
    show(ui->comOriginalSize, mapOriginalSize, &JivScannerParam::OriginalSize, "OriginalSize",
         &setting::on_comOriginalSize_currentIndexChanged);
    show(ui->comResolution, mapResolution, &JivScannerParam::Resolution, "Resolution",
         &setting::on_comResolution_currentIndexChanged);
    show(ui->comDuplexMode, mapDuplexMode, &JivScannerParam::DuplexMode, "DuplexMode",
         &setting::on_comDuplexMode_currentIndexChanged);
    show(ui->comFileFormat, mapFileFormat, &JivScannerParam::FileFormat, "FileFormat",
         &setting::on_comFileFormat_currentIndexChanged);
    show(ui->comExposureMode, mapExposureMode, &JivScannerParam::ExposureMode, "ExposureMode",
         &setting::on_comExposureMode_currentIndexChanged);
    show(ui->comExposureLevel, mapExposureLevel, &JivScannerParam::ExposureLevel, "ExposureLevel",
         &setting::on_comExposureLevel_currentIndexChanged);
    // A changed text runs on_leSysSetFileName_textChanged, which cleans the prefix and announces
    // it. Its warning about refused characters appears at once and is not held back.
    ui->leSysSetFileName->setText(paramEn->FileName);
    show(ui->comCompression, mapCompression, &JivScannerParam::Compression, "Compression",
         &setting::on_comCompression_currentIndexChanged);
    show(ui->comCompressionRatio, mapCompressionRatio, &JivScannerParam::CompressionRatio, "CompressionRatio",
         &setting::on_comCompressionRatio_currentIndexChanged);
    show(ui->comDuplexDir, mapDuplexDir, &JivScannerParam::DuplexDir, "DuplexDir",
         &setting::on_comDuplexDir_currentIndexChanged);
    // Shown a second time because handlers run since the first may have changed the duplex mode.
    // If none did, settleEntry finds box and record agreeing and does nothing.
    show(ui->comDuplexMode, mapDuplexMode, &JivScannerParam::DuplexMode, "DuplexMode",
         &setting::on_comDuplexMode_currentIndexChanged);
    show(ui->comSpecialMode, mapSpecialMode, &JivScannerParam::SpecialMode, "SpecialMode",
         &setting::on_comSpecialMode_currentIndexChanged);
    // The field is a bool while the map has text keys, so settleEntry cannot take the pair; the
    // bool is turned into its key here.
    ui->comImpermeability->setCurrentIndex(indexOf(mapImpermeability, paramEn->Impermeability ? kYes : kNo));
    show(ui->comOriginalMedium, mapOriginalMedium, &JivScannerParam::OriginalMedium, "OriginalMedium",
         &setting::on_comOriginalMedium_currentIndexChanged);
    ui->comPlatenScan->setCurrentIndex(indexOf(mapNextScanDialog, paramEn->NextScanDialog ? kYes : kNo));
    // A Q5700 model scans no series: the box shows "no", locked, whatever
    // was stored (its handler settles that also when the entry stays).
    if (isQ5700Model() && !mapNextScanDialog.isEmpty() &&
        (paramEn->NextScanDialog || ui->comPlatenScan->isEnabled()))
        on_comPlatenScan_currentIndexChanged(ui->comPlatenScan->currentText());
    // The count drops to 0 and the held list is emptied before the first message is told, so a run
    // started meanwhile collects its own messages and repeats none of these.
    if (--m_showingStored == 0) {
        const QStringList held = std::exchange(m_heldRuleMessages, QStringList());
        for (const QString& text : held)
            ruleMessage(text);
    }
    return true;
}

// Locks the flatbed-continue box while a continuous series runs; a Q5700
// model's box stays locked.
void setting::slotSetScanContinue(bool bSet)
{
    KLOG_INFO("set ui com scan contiue is {}", bSet);
    // Three outcomes: a series that ended unlocks the box, except on a Q5700 model; otherwise a
    // record with NextScanDialog on locks it; with it off the box stays as it was.
    if (!bSet && !isQ5700Model())
        ui->comPlatenScan->setEnabled(true);
    else if (paramEn->NextScanDialog)
        ui->comPlatenScan->setEnabled(false);
}
