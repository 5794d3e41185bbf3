#include "customControl/elidedComboBox.h"

#include "common/shownText.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {

// As wide as this many characters, whatever the entries.
constexpr int kContentsCharacters = 16;

} // namespace

elidedComboBox::elidedComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(kContentsCharacters);
    connect(this, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { setToolTip(shownText::toolTip(text)); });
}

QString elidedComboBox::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws the entry a pixel in from each side of its field.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, field.width() - 2);
}

void elidedComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
