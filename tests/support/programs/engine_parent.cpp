// The app in miniature, for tests that kill it: starts the engine through LocalEngine,
// prints the engine's address and process id on one line, and runs until killed.
//   engine_parent <engine program>
#include "api/local_engine.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    LocalEngine engine(QString::fromLocal8Bit(argv[1]));
    auto report = [&]() -> QCoro::Task<> {
        auto finding = engine.ensureRunning();
        const QString url = co_await finding;
        std::printf("%s %lld\n", qPrintable(url.isEmpty() ? QStringLiteral("-") : url),
                    static_cast<long long>(engine.processId()));
        std::fflush(stdout);
    };
    auto reporting = report();
    return app.exec();
}
