// File dialog filters: the platform form "Text (*.a)|*.a|All Files (*.*)|*.*||"
// (pairs of display text and patterns separated by '|') into Qt's form
// "Text (*.a);;All Files (*)".
#pragma once

#include <QString>

namespace volmar::viewer {

QString qtFileFilter(const QString& filter);

}  // namespace volmar::viewer
