/*
 * Builds a form from the caller's lists and keeps the answers for the getters. Line edits store
 * their text through slots at each change, while combo boxes are read once, in sendDlg, when the
 * user confirms. Callers should test accepted() before they use the answers, because typed text is
 * stored even if the dialog is then cancelled.
 */
#include "customControl/VariateDialog.h"

#include "common/modalPrompt.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

// These must match the first entry of a caller's description exactly; a description of another
// kind gets no row.
const QString kCombo = QStringLiteral("Yes_combox");
const QString kInt = QStringLiteral("Yes_Number_int");
const QString kDouble = QStringLiteral("Yes_Number_double");

QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

VariateDialog::VariateDialog(QString title, int inputIndex, QStringList inputNames, QString outputDefault,
                             int paramRows, QStringList param1, QStringList param2, QStringList param3,
                             QWidget* parent)
    : QDialog(parent)
    , m_title(title.isEmpty() ? QStringLiteral("无") : title)
    , m_outputDefault(outputDefault)
    , m_inputNames(inputNames)
    , m_desc{param1, param2, param3}
{
    setWindowTitle(m_title);
    setModal(true);
    // The height follows the caller's paramRows, not the rows really added: 2 gives 320 pixels.
    setFixedSize(700, paramRows * 30 + 260);

    auto* grid = new QGridLayout(this);
    int row = 0;
    auto* titleLabel = new QLabel(m_title, this);
    QFont titleFont = titleLabel->font();
    titleFont.setPointSize(12);
    titleLabel->setFont(titleFont);
    grid->addWidget(titleLabel, row++, 0, 1, 2);
    // "Not" is a marker for no default line; any other text, even an empty one, takes a row.
    if (m_outputDefault != QLatin1String("Not"))
        grid->addWidget(new QLabel(m_outputDefault, this), row++, 0, 1, 2);
    grid->addWidget(separator(this), row++, 0, 1, 2);

    m_inputCombo = new QComboBox(this);
    m_inputCombo->addItems(m_inputNames);
    m_inputCombo->setCurrentIndex(inputIndex);
    grid->addWidget(new QLabel(QStringLiteral("输入对象 (Input src): "), this), row, 0);
    grid->addWidget(m_inputCombo, row++, 1);

    m_outputEdit = new QLineEdit(this);
    m_outputEdit->setObjectName(QStringLiteral("outputEdit"));
    m_outputEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[a-zA-Z][a-zA-Z0-9_]*$")), this));
    m_outputEdit->setToolTip(QStringLiteral("只能输入英文及数字"));
    grid->addWidget(new QLabel(QStringLiteral("输出变量 (Output dst): "), this), row, 0);
    grid->addWidget(m_outputEdit, row++, 1);

    for (int k = 0; k < 3; ++k) {
        // value(0) gives an empty string for an empty list, so an unused parameter is skipped
        // without an index check.
        const QString kind = m_desc[k].value(0);
        if (kind == kCombo || kind == kInt || kind == kDouble)
            addParamRow(k, m_desc[k], row++);
    }
    grid->addWidget(separator(this), row++, 0, 1, 2);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, row, 0, 1, 2);

    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ok, &QPushButton::clicked, this, &VariateDialog::sendDlg);
    connect(m_outputEdit, &QLineEdit::textChanged, this, &VariateDialog::getLineEdit);
}

// k runs from 0 to 2 and picks the array slots and the handler; names and captions count from 1.
// desc must not be empty, which the constructor's check of the kind ensures, and the grid must
// already be installed as the dialog's layout.
void VariateDialog::addParamRow(int k, const QStringList& desc, int row)
{
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->addWidget(new QLabel(QStringLiteral("变量值%1（int flipCode%1）：").arg(k + 1), this), row, 0);
    if (desc.first() == kCombo) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("paramCombo%1").arg(k + 1));
        // The first entry is the kind, so the choices start at the second.
        combo->addItems(desc.mid(1));
        m_paramCombo[k] = combo;
        grid->addWidget(combo, row, 1);
        return;
    }
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("paramEdit%1").arg(k + 1));
    // The decimal pattern takes up to six digits before the point, without a leading zero, and one
    // to four after it, or an empty field: -0.25 and 123456.7891 pass, 01 and 1.23456 do not.
    const QString pattern = desc.first() == kInt
                                ? QStringLiteral("^-?\\d+$")
                                : QStringLiteral("^(-?[0]|-?[1-9][0-9]{0,5})(?:\\.\\d{1,4})?$|(^\\t?$)");
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    m_paramEdit[k] = edit;
    grid->addWidget(edit, row, 1);
    using Handler = void (VariateDialog::*)(QString);
    // The edit in row k must write the matching value, so the slot is chosen by index: k = 0
    // connects to getLineEdit1, which sets m_param1.
    static const Handler handlers[3] = {&VariateDialog::getLineEdit1, &VariateDialog::getLineEdit2,
                                        &VariateDialog::getLineEdit3};
    connect(edit, &QLineEdit::textChanged, this, handlers[k]);
    // Connected first, so the value holds the initial text the box shows.
    if (desc.size() > 1)
        edit->setText(desc.last());
}

// A name that is already among the inputs brings up a message and is not stored in m_outputName.
void VariateDialog::getLineEdit(QString text)
{
    if (m_inputNames.contains(text)) {
        modalPrompt::information(this, QStringLiteral("提示"), QStringLiteral("输出变量不能等于输入变量"));
        return;
    }
    m_outputName = text;
}

void VariateDialog::getLineEdit1(QString text)
{
    m_param1 = text;
}

void VariateDialog::getLineEdit2(QString text)
{
    m_param2 = text;
}

void VariateDialog::getLineEdit3(QString text)
{
    m_param3 = text;
}

// Collects the combo boxes' choices; parameters with a line edit are left alone, as their slots
// have already stored them.
void VariateDialog::sendDlg(bool)
{
    m_inputName = m_inputCombo->currentText();
    QString* params[3] = {&m_param1, &m_param2, &m_param3};
    for (int k = 0; k < 3; ++k) {
        if (m_paramCombo[k])
            *params[k] = m_paramCombo[k]->currentText();
    }
    // close() ends a QDialog as rejected, so exec() does not tell OK from Cancel; this flag does.
    m_accepted = 1;
    close();
}
