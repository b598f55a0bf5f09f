// SPDX-License-Identifier: MIT
#include "options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace lumask {

namespace {

// The toolkit's own options, which QApplication takes out of the command
// line itself: named here only so that they are not refused before it runs.
struct TToolkitOption {
    const char* name;
    bool takesValue;
};
constexpr TToolkitOption ToolkitOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"reverse", false},
    {"session", true}, {"display", true}, {"geometry", true}, {"style", true},
    {"stylesheet", true}, {"widgetcount", false}, {"qmljsdebugger", true},
};

}  // namespace

TOptions HandleOptions(int argc, char** argv) {
    if (argc < 2) return {};
    // The toolkit takes the options it handles itself (-qmljsdebugger) out
    // of the arguments it is given: a copy, so that the caller's stay whole
    // for the display check and the application after it.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int count = argc;
    QCoreApplication app(count, arguments.data());
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMASK_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Sketch a closed polygon on a 10-pixel grid with the mouse and see its corner-cutting smoothing.\n"
        "At every repaint the curve's points are written to the file --points-file names, else to\n"
#if LUMASK_POINTS_IN_STATE_DIR
        "$XDG_STATE_HOME/lumask2/zzzLumask.txt (~/.local/state/lumask2/zzzLumask.txt where it is unset\n"
        "or not an absolute path)."
#else
        "zzzLumask.txt beside the executable."
#endif
        ));
    // The toolkit's options are words after a single dash (-platform).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption pointsFile(
        QStringLiteral("points-file"),
        QStringLiteral("Write the points file to <path>, relative to the working directory; its directory must exist."),
        QStringLiteral("path"));
    parser.addOption(pointsFile);
    for (const TToolkitOption& o : ToolkitOptions) {
        QCommandLineOption option(QString::fromLatin1(o.name), QString(),
                                  o.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "lumask2: %s\n", qPrintable(parser.errorText()));
        return {2, {}};
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "lumask2: Unexpected argument '%s'.\n", qPrintable(parser.positionalArguments().front()));
        return {2, {}};
    }
    // Prints the help or the version and exits with 0, as Qt programs do.
    if (parser.isSet(help) || parser.isSet(version) || parser.isSet(QStringLiteral("help-all"))) parser.process(app);
    if (!parser.isSet(pointsFile)) return {};
    // The last one given counts, as with the toolkit's options.
    const QString path = parser.value(pointsFile);
    if (path.isEmpty()) {
        std::fprintf(stderr, "lumask2: Empty value for option 'points-file'.\n");
        return {2, {}};
    }
    return {std::nullopt, QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString()};
}

}  // namespace lumask
