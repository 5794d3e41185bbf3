// Scan-parameter value keys and their labels in Chinese and Russian.

#include "common/kyvCommon.h"

#include <iterator>

namespace {

// Translates scan-parameter keys to display labels and back by searching fixed tables. The four
// public functions differ only in table, direction and the rows they allow, and share one linear
// search. A text without a matching row is returned unchanged, so callers get no sign of a failed
// lookup. Nothing here changes after start-up.
struct LabelRow {
    const char* key;
    const char* label; // UTF-8
};

// Rows 1-35; key to label uses rows 1-32, label to key rows 1 and 4-35.
const LabelRow chineseRows[] = {
    {"auto", "自动"},
    {"yes", "是"},
    {"no", "否"},
    {"fullcolor", "彩色"},
    {"grayscale", "灰度"},
    {"monochrome", "黑白"},
    {"feeder", "送稿器"},
    {"platen", "玻璃台"},
    {"text", "文本"},
    {"text_print_photo", "文本打印照片"},
    {"print_photo", "打印照片"},
    {"text_photo", "文本照片"},
    {"photo", "照片"},
    {"simplex", "单面"},
    {"duplex", "双面"},
    {"book", "书本"},
    {"tablet", "平板"},
    {"none", "无"},
    {"low", "低"},
    {"middle", "中等"},
    {"high", "高"},
    {"rot_off", "0度"},
    {"rot_90", "90度"},
    {"blank_page_skip", "跳过空白页"},
    {"blank_and_back_shadow_skip", "跳过空白和背影页"},
    {"multi_crop", "多样本随机裁剪"},
    {"photo_crop", "照片裁剪"},
    {"Normal1", "正常1"},
    {"Normal2", "正常2"},
    {"Hou1", "厚1"},
    {"Hou2", "厚2"},
    {"bao", "薄"},
    {"compact_pdf", "压缩pdf"},
    {"encrypt_pdf", "加密pdf"},
    {"ocr_pdf", "可搜索pdf"},
};

// Has no rows for "yes", "no" and the three pdf keys, so those pass through untranslated. Three
// rows carry the key itself as their label.
const LabelRow russianRows[] = {
    {"auto", "Ауто"},
    {"fullcolor", "Цвет"},
    {"grayscale", "Степень серого"},
    {"monochrome", "Чёрно_белый"},
    {"feeder", "Редактор"},
    {"platen", "Платформа"},
    {"text", "Текст"},
    {"text_print_photo", "Текст_Печать_Фотографии"},
    {"print_photo", "Печать_Фотографии"},
    {"text_photo", "Текст_Фотографии"},
    {"photo", "Фотографии"},
    {"simplex", "Односторонний"},
    {"duplex", "Двойной"},
    {"book", "Книги"},
    {"tablet", "Плита"},
    {"none", "Нет"},
    {"low", "Низкий"},
    {"middle", "Средний"},
    {"high", "Высокий"},
    {"rot_off", "0_градусов"},
    {"rot_90", "90_градусов"},
    {"blank_page_skip", "Пропустить"},
    {"blank_and_back_shadow_skip", "blank_and_back_shadow_skip"},
    {"multi_crop", "multi_crop"},
    {"photo_crop", "photo_crop"},
    {"Normal1", "Нормальный_1"},
    {"Normal2", "Нормальный_2"},
    {"Hou1", "Толщина_1"},
    {"Hou2", "Толщина_2"},
    {"bao", "Б"},
};

// Rows are counted by position, so inserting or moving one shifts these limits. Keys of rows
// 33-35, such as "compact_pdf", come back as they are, while their labels do translate to keys.
constexpr int kChineseToLabelLast = 32; // rows 1..32
constexpr int kChineseYesRow = 2;       // rows 2 and 3 are not used from label to key
constexpr int kChineseNoRow = 3;

// Row numbers start at 1 and both bounds are inclusive; a last row beyond the table is cut off at
// N. The default skip range 0 to -1 is empty, so no row is skipped.
template <size_t N>
QString lookup(const LabelRow (&rows)[N], const QString& text, bool fromKey, int firstRow, int lastRow,
               int skipFrom = 0, int skipTo = -1)
{
    for (int row = firstRow; row <= lastRow && row <= int(N); ++row) {
        if (row >= skipFrom && row <= skipTo)
            continue;
        const LabelRow& r = rows[row - 1];
        const QString from = QString::fromUtf8(fromKey ? r.key : r.label);
        // The whole text must match, including case, and the first matching row wins.
        if (text == from)
            return QString::fromUtf8(fromKey ? r.label : r.key);
    }
    return text;
}

} // namespace

QString kyvCommon::getScanParChText(const QString& value)
{
    return lookup(chineseRows, value, true, 1, kChineseToLabelLast);
}

QString kyvCommon::getScanParValueFromCh(const QString& label)
{
    // The skipped rows make "是" and "否" return unchanged instead of as "yes" and "no". The end
    // follows the table size, so appended rows are included.
    return lookup(chineseRows, label, false, 1, int(std::size(chineseRows)), kChineseYesRow, kChineseNoRow);
}

QString kyvCommon::getScanParRuText(const QString& value)
{
    return lookup(russianRows, value, true, 1, int(std::size(russianRows)));
}

QString kyvCommon::getScanParValueFromRu(const QString& label)
{
    return lookup(russianRows, label, false, 1, int(std::size(russianRows)));
}
