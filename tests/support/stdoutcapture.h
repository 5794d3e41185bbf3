#pragma once
// Captures what the process writes to standard output (C stdio and iostreams)
// while it lives, through a temporary file behind descriptor 1.

#include <QString>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <unistd.h>

class StdoutCapture
{
public:
    StdoutCapture()
    {
        std::cout.flush();
        std::fflush(stdout);
        m_file = std::tmpfile();
        m_saved = ::dup(STDOUT_FILENO);
        if (m_file && m_saved >= 0)
            ::dup2(::fileno(m_file), STDOUT_FILENO);
    }
    ~StdoutCapture()
    {
        restore();
        if (m_file)
            std::fclose(m_file);
    }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Ends the capture (once) and returns everything written meanwhile.
    QString text()
    {
        restore();
        return m_text;
    }
    // The captured text split at line breaks, without the empty tail.
    QStringList lines()
    {
        QStringList l = text().split(QLatin1Char('\n'));
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::cout.flush();
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
        if (!m_file)
            return;
        QByteArray bytes;
        std::rewind(m_file);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, m_file)) > 0)
            bytes.append(buf, int(n));
        m_text = QString::fromUtf8(bytes);
    }

    std::FILE* m_file = nullptr;
    int m_saved = -1;
    QString m_text;
};
