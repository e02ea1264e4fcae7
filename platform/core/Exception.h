#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <exception>

namespace rz {

/// Base of every exception of the program: a French message for the user.
/// Handlers show message(); what() gives it in UTF-8 for logs and tests.
class Exception : public std::exception
{
public:
    explicit Exception(QString message);
    ~Exception() override = default;

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

protected:
    void setMessage(const QString &message);

private:
    QString m_message;
    QByteArray m_utf8;
};

/// The silent abort: ends an operation without telling the user anything.
/// The top-level handler ignores it; a refused confirmation raises it.
class Abort : public Exception
{
public:
    Abort() : Exception(QStringLiteral("Opération abandonnée")) {}
};

/// A conversion that cannot be made (impossible date, text that is not a number).
class ConvertError : public Exception
{
public:
    using Exception::Exception;
};

/// Division of a number by zero. Floating division in C++ does not trap, so the
/// routines whose callers expect the failure raise this explicitly.
class DivideByZero : public Exception
{
public:
    DivideByZero() : Exception(QStringLiteral("Division par zéro")) {}
};

} // namespace rz
