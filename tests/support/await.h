#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

// Blocks on a task like QCoro::waitFor, but also when the task throws: QCoro's own waitFor
// never returns from a failed task. The exception is rethrown here.
template <typename T> T awaitTask(QCoro::Task<T> &&task)
{
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor([&]() -> QCoro::Task<> {
            try {
                co_await task;
            } catch (...) {
                failure = std::current_exception();
            }
        }());
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        QCoro::waitFor([&]() -> QCoro::Task<> {
            try {
                result = co_await task;
            } catch (...) {
                failure = std::current_exception();
            }
        }());
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}
