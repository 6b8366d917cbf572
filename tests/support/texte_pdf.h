#pragma once
// The text of a PDF the program wrote, laid out as on the page, as a person
// reading it would copy it (poppler's pdftotext).

#include <QProcess>
#include <QString>

#include <filesystem>
#include <string>

namespace test {

inline std::string texte_pdf(const std::filesystem::path& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(pdf.string()), "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return "<pdftotext a échoué>";
    return p.readAllStandardOutput().toStdString();
}

}  // namespace test
