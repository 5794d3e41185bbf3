#pragma once
// Notes of a job that ends while the program closes (its files' fate: kept
// elsewhere, left without the password). The window is gone, so each is
// kept in a file of the program's private folder and shown at the
// next start.

#include <QString>

namespace unseenNotes {

// The file the notes are kept in; empty keeps none (logged only).
void setStore(const QString& path);
// Adds a note to the store; false when there is no store or it could not be written.
bool keep(const QString& text);
// The notes kept, in the order they came, and the store emptied.
QString take();

} // namespace unseenNotes
