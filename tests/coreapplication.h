#pragma once
// One QCoreApplication for a whole test program (image plugins and file names need it). It is
// made before the first test and destroyed after the last, by GoogleTest, not among the
// program's static objects, where Qt would crash at exit.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

namespace sparkburn::testing {

class CoreApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        if (!QCoreApplication::instance())
            m_application = std::make_unique<QCoreApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[5] = "test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_application;
};

// GoogleTest owns the environment.
inline ::testing::Environment* const kCoreApplication =
    ::testing::AddGlobalTestEnvironment(new CoreApplicationEnvironment);

}  // namespace sparkburn::testing
