#pragma once
// A modal dialog that names the input and output variables of an image
// operation and sets up to three parameter values.

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;

class VariateDialog : public QDialog
{
    Q_OBJECT

public:
    // A description's first entry is its kind: "Yes_combox" (a combo box of
    // the further entries), "Yes_Number_int" or "Yes_Number_double" (a line
    // edit whose initial text is the last further entry).
    VariateDialog(QString title, int inputIndex, QStringList inputNames, QString outputDefault, int paramRows,
                  QStringList param1, QStringList param2, QStringList param3, QWidget* parent = nullptr);

    QString inputName() const { return m_inputName; }
    QString outputName() const { return m_outputName; }
    QString param1() const { return m_param1; }
    QString param2() const { return m_param2; }
    QString param3() const { return m_param3; }
    int accepted() const { return m_accepted; }

public slots:
    void sendDlg(bool checked);
    void getLineEdit(QString text);
    void getLineEdit1(QString text);
    void getLineEdit2(QString text);
    void getLineEdit3(QString text);

private:
    void addParamRow(int k, const QStringList& desc, int row);

    QString m_title;
    QString m_outputDefault;
    QStringList m_inputNames;
    QStringList m_desc[3];
    QString m_inputName;
    QString m_outputName;
    QString m_param1;
    QString m_param2;
    QString m_param3;
    QComboBox* m_inputCombo = nullptr;
    QComboBox* m_paramCombo[3] = {nullptr, nullptr, nullptr};
    QLineEdit* m_paramEdit[3] = {nullptr, nullptr, nullptr};
    QLineEdit* m_outputEdit = nullptr;
    int m_accepted = 0;
};
