#include "ui/guarded.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A hook made for a screen reaches it while it is there and does nothing once it has gone:
// under AddressSanitizer a missing check would show as a use after free.
TEST(Guarded, CallsTheOwnerWhileItLivesAndNothingAfter)
{
    auto label = std::make_unique<QLabel>();
    const std::function<void(const QString &)> setText = guarded(label.get(), &QLabel::setText);
    int calls = 0;
    const std::function<void(int)> count = guarded(label.get(), [&calls](QLabel *owner, int times) {
        calls += times;
        owner->setProperty("counted", calls);
    });

    setText(QStringLiteral("shown"));
    count(2);
    EXPECT_EQ(label->text(), QStringLiteral("shown"));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(label->property("counted").toInt(), 2);

    label.reset();
    setText(QStringLiteral("too late"));
    count(5);
    EXPECT_EQ(calls, 2);
}
