#pragma once

#include "platform/json_view.h"
#include "store/person.h"

#include <QCoroTask>

#include <optional>
#include <vector>

class QWidget;

// The Consult tab's dialogs, opened and awaited. Each returns the user's choice, or none
// when the dialog was cancelled.

// What the start dialog settled: go ahead, sharing this person's details or nobody's.
struct StartChoice
{
    std::optional<Person> shared;
};
QCoro::Task<std::optional<StartChoice>> askToStart(QWidget *parent, Json astrologer, double balance,
                                                   std::vector<Person> people);
// The amount to add, greater than 0; the chips fill it, and the chip of the typed amount shows
// as chosen.
QCoro::Task<std::optional<double>> askTopupAmount(QWidget *parent);
// The person a report is bought for; "New details" adds one to the saved people.
QCoro::Task<std::optional<Person>> askBuyer(QWidget *parent, People &people, Json offer,
                                            double balance);
// The wallet's movements in a bottom sheet, until it is closed.
QCoro::Task<> showWalletHistory(QWidget *parent, Json wallet);
