// SPDX-License-Identifier: MIT
// The yardstick of bench/startup.py: a Qt hello world of the window's size
// that, after its first paint, saves 320 bytes (about the start-up curve's
// points file) to the path it is given, through a temporary beside it and
// a rename, as the window saves its points file.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

class THello : public QWidget {
public:
    explicit THello(std::string path) : m_path(std::move(path)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).drawText(rect(), Qt::AlignCenter, "Hello, world");
        if (m_saved) return;
        m_saved = true;
        const std::string staged = m_path + ".new";
        const std::string bytes(320, 'x');
        const int fd = open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::close(fd) != 0 ||
            rename(staged.c_str(), m_path.c_str()) != 0)
            std::perror(m_path.c_str());
    }

private:
    std::string m_path;
    bool m_saved = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    THello hello(argv[1]);
    hello.resize(596, 575);
    hello.show();
    return app.exec();
}
