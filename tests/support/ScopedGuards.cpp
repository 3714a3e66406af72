/*
 * The guard records whether and how the variable was set, then restores or unsets it.
 */
#include "support/ScopedGuards.h"

#include <QtGlobal>

// Only the pointer is kept, so name must outlive the guard.
ScopedEnvironment::ScopedEnvironment(const char *name, const QByteArray &value)
    : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    qputenv(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}
