#pragma once

#include "app_context.h"
#include "astro_app.h"
#include "home_shell.h"
#include "screens/consult_screen.h"
#include "screens/screen_support.h"
#include "store/person.h"
#include "store/session.h"
#include "support/fake_server.h"
#include "support/test_app.h"
#include "support/widgets.h"
#include "toolkit/hud_dialog.h"
#include "toolkit/message_bar.h"

// Answers shaped as the engine sends them: two astrologers (one online, one whose "online"
// is text), a report offer with one order, an active and an ended consultation.
inline void scriptConsultServer(FakeServer &server, bool signedIn)
{
    server.on("GET", "/api/v1/astro/astrologers", 200, R"({"astrologers": [
        {"id": 7, "name": "Pt. Ravi Shastri", "photo": "", "online": true,
         "skills": "Vedic, Prashna", "languages": "Hindi, English", "experience": 12,
         "rating": 4.8, "reviews": 212, "rate": 25},
        {"id": 9, "name": "Meera Joshi", "online": "true", "skills": "Tarot, Numerology",
         "languages": "Marathi", "experience": 6, "rating": 4.5, "reviews": 40, "rate": 0}]})");
    server.on("GET", "/api/v1/astro/reports", 200, R"({"reports": [
        {"id": 3, "title": "Career and wealth, 5 years", "description": "Dasha by dasha.",
         "price": 499}],
        "orders": [{"id": 11, "title": "Marriage report", "dob": "1990-04-12", "tob": "06:30",
                    "city": "Pune", "pdf": "/api/v1/astro/orders/11/pdf"}]})");
    server.on("GET", "/api/v1/astro/consults", 200, R"({"consults": [
        {"id": 21, "status": "active", "astrologer": {"name": "Pt. Ravi Shastri"},
         "minutes": 3, "cost": 75},
        {"id": 20, "status": "ended", "astrologer": {"name": "Meera Joshi"}, "minutes": 12,
         "cost": 240, "rating": 5}]})");
    if (signedIn)
        server.on("GET", "/api/v1/astro/account", 200,
                  R"({"me": {"name": "Asha", "balance": 1250, "astrologer": null}})");
    server.on("GET", "/api/v1/astro/wallet", 200, R"({"txns": [
        {"kind": "consult", "ref": "Pt. Ravi Shastri", "at": "2025-03-05T08:37:00",
         "amount": -120},
        {"kind": "topup", "at": "2025-03-04T10:00:00Z", "amount": 500},
        {"kind": "report", "ref": "Career", "at": "2025-03-03T12:00:00Z", "amount": -499.5},
        {"kind": "refund", "at": "2025-03-02T12:00:00Z", "amount": 20}]})");
}

// A saved person for the dialogs that offer the user's people.
inline Person savedPerson()
{
    Person person;
    person.id = QStringLiteral("p1");
    person.name = QStringLiteral("Ravi Kumar");
    person.dob = QStringLiteral("1988-02-01");
    person.tob = QStringLiteral("09:15");
    person.place = Place::cityPlace(QStringLiteral("Delhi"));
    return person;
}

// The body of the last request to the path; null when there was none.
inline Json lastBody(const FakeServer &server, const std::string &path)
{
    Json body;
    for (const auto &request : server.requests())
        if (request.path == path)
            body = Json::parse(request.body);
    return body;
}

// The app pointed at the server, on the Consult tab, loaded.
struct ConsultApp
{
    explicit ConsultApp(FakeServer &server, bool signedIn, QSize size = QSize(1280, 720))
        : url(server.baseUrl()), app(size)
    {
        if (signedIn)
            app.context().session().setAccount(QStringLiteral("Asha"), 0);
        app.shell()->selectTab(5);
        screen = qobject_cast<ConsultScreen *>(app.shell()->tabScreen(5));
        testing_widgets::waitUntil([this] { return screen && !screen->isLoading(); });
    }
    HudDialog *dialog() const { return app.window()->findChild<HudDialog *>(); }
    bool waitForDialog() const
    {
        return testing_widgets::waitUntil([this] { return dialog() && dialog()->isVisible(); });
    }
    QString message() const
    {
        auto *bar = app.app()->messageBar();
        return bar->isVisible() ? bar->text() : QString();
    }

    ServerUrl url;
    TestApp app;
    ConsultScreen *screen = nullptr;
};
