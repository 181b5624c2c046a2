#pragma once

#include <QByteArray>

#include <optional>

// Sets or clears an environment variable for one scope and puts back what was there.
class EnvGuard
{
public:
    EnvGuard(const char *name, std::optional<QByteArray> value)
        : _name(name),
          _saved(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                 : std::nullopt)
    {
        set(value);
    }
    ~EnvGuard() { set(_saved); }
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;

private:
    void set(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(_name, *value);
        else
            qunsetenv(_name);
    }

    const char *_name;
    std::optional<QByteArray> _saved;
};
