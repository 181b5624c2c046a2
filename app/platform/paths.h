#pragma once

#include <QString>

// The platform's folders. Each exists when returned, except where noted.
namespace Paths {
QString appData();   // this app's private data folder (owner only), made at the first call
QString downloads(); // the user's Downloads folder; empty when the platform has none
QString cache();     // this app's cache folder, the user's own (need not exist); may be empty
// The folder at path, made when missing, that this user alone can use: on Unix-like systems
// owned by the user with mode 0700, under folders no other user can change (each belongs to
// the user or to root, and one others may write to is sticky, like /tmp). A symbolic link, a
// file, or a folder of the user's with looser permissions in its place is removed (with
// whatever was planted in it) and the folder made anew. Empty when that cannot be done, for
// example when another user owns it. (On Windows the user's local app-data folder is private
// already.)
QString privateFolder(const QString &path);
QString assets(); // data/assets beside the app library (need not exist)
} // namespace Paths
