#pragma once
// A window-modal box with an animated strip and a red text, telling the user
// to wait.

#include <QString>
#include <QWidget>

namespace Ui {
class QWaiting;
}
class QMovie;

class QWaiting : public QWidget
{
    Q_OBJECT

public:
    explicit QWaiting(QWidget* parent = nullptr);
    ~QWaiting() override;

    // pointSize <= 0 gives 14 points.
    void setShowText(QString text, int pointSize, bool stopAnimation);
    QMovie* movie() const { return m_movie; }

private:
    void setRedText();

    Ui::QWaiting* m_ui;
    QMovie* m_movie;
};
