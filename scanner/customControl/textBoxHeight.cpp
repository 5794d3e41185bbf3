#include "customControl/textBoxHeight.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextEdit>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace textBoxHeight {

namespace {

// The box's own least height, from before it followed its text.
const char* const kOwnMinimum = "textBoxOwnMinimumHeight";

void fit(QTextEdit* box)
{
    const int height = std::max(box->property(kOwnMinimum).toInt(), heightForText(box));
    if (box->minimumHeight() != height)
        box->setMinimumHeight(std::min(height, box->maximumHeight()));
}

} // namespace

int heightForText(const QTextEdit* box)
{
    const QMargins margins = box->contentsMargins();
    return int(std::ceil(box->document()->size().height())) + margins.top() + margins.bottom();
}

void install(QTextEdit* box)
{
    if (box->property(kOwnMinimum).isValid())
        return;
    box->setProperty(kOwnMinimum, box->minimumHeight());
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its height for a width is its least height, its text's (a scroll area
    // gives its content the height its rows ask for at its width, not the
    // height a text box wishes by default); room left over still goes to it
    // by its stretch.
    QSizePolicy policy = box->sizePolicy();
    policy.setHeightForWidth(true);
    box->setSizePolicy(policy);
    // The document is laid out anew for each new text and each new width.
    QObject::connect(box->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, box,
                     [box] { fit(box); });
    fit(box);
}

} // namespace textBoxHeight
