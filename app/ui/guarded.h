#pragma once

#include <QPointer>

#include <functional>
#include <utility>

// A callback that runs `action` on `owner` while the owner exists and does nothing after:
// a reading's hooks and a sheet's buttons outlive the screen that made them.
// `action` is a member function or any callable taking the owner first.
template <class Owner, class Action> auto guarded(Owner *owner, Action action)
{
    return [self = QPointer<Owner>(owner), action](auto &&...args) {
        if (self)
            std::invoke(action, self.data(), std::forward<decltype(args)>(args)...);
    };
}
