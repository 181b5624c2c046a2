#pragma once

#include <functional>

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The app's line icons, painted as vectors so they stay crisp at any size.
enum class Icon {
    Sun,
    Grid,
    Heart,
    Stars,
    Globe,
    Speaker,
    Translate,
    Login,
    Account,
    Moon,
    Check,
    Apps,
    Help,
    Back,
    Close,
    CloudOff,
    Refresh,
    Cake,
    Clock,
    Pin,
    Calendar,
    Edit,
    ChevronDown,
    Info,
    People,
    Plus,
    ChevronRight,
    Delete,
    Pdf,
    Star,
    Orbit,
    Timer,
    Leaf,
    Sparkle,
    Healing,
    Savings,
    Meditation,
    Book,
    Repeat,
    Link,
    List,
    Warning,
    Hand,
    Hash,
    Search,
    Wallet,
    Chat,
    Lock,
    Phone,
    Mail,
    Send,
    Logout,
    History,
    HangUp,
};

void paintIcon(QPainter &painter, Icon icon, const QRectF &box, const QColor &color);
QIcon makeIcon(Icon icon, const QColor &color, int size = 24);
// An icon of `size` logical pixels at 1x and 2x, drawn by `paint` into a size × size box.
QIcon paintedIcon(int size, const std::function<void(QPainter &)> &paint);
