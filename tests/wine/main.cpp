// The Wine suite's entry. "--prepare-prefix" only makes the base prefix (the
// CTest fixture that runs first); otherwise GoogleTest runs the tests, each
// in a throwaway prefix, on an X server of this process.

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <iostream>

#include "wine_session.h"

namespace {

class DisplayEnvironment : public ::testing::Environment {
public:
    void TearDown() override { wine_suite::StopDisplay(); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--prepare-prefix") == 0) {
        try {
            wine_suite::StartDisplay();
            wine_suite::PrepareBasePrefix();
            wine_suite::StopDisplay();
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "cannot prepare the Wine prefix: " << e.what() << "\n";
            wine_suite::StopDisplay();
            return 1;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);
    return RUN_ALL_TESTS();
}
