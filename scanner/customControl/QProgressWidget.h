/*
 * Keeps one window at a time, with pointers to its pieces, from showSearching until closeWindow or
 * the destructor.
 */
#pragma once
// A small "searching for devices" window around a QProgressIndicator.

#include <QObject>

class QFrame;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QProgressIndicator;
class QVBoxLayout;

class QProgressWidget : public QObject
{
    Q_OBJECT

public:
    explicit QProgressWidget(QObject* parent = nullptr);
    ~QProgressWidget() override;

    void showSearching();
    void showWindow();
    void hideWindow();
    void closeWindow();

    // Null before showSearching and after closeWindow, like indicator(). The object stays the
    // owner, so callers must not keep the pointer past closeWindow.
    QMainWindow* window() const { return m_window; }
    QProgressIndicator* indicator() const { return m_indicator; }

signals:
    void sendClose();

private:
    QMainWindow* m_window = nullptr;
    QProgressIndicator* m_indicator = nullptr;
    QFrame* m_frame = nullptr;
    QVBoxLayout* m_vLayout = nullptr;
    QLabel* m_label = nullptr;
    QHBoxLayout* m_hLayout = nullptr;
};
