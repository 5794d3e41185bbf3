#pragma once
// The main window with a three-page scan in its preview, the first page
// shown large.

class QWidget;

QWidget* makePreviewWindow();
