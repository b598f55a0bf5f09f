// SPDX-License-Identifier: MIT
// Checks that a call throws the given type with exactly the given message.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

template <class Error>
::testing::AssertionResult Throws(const std::function<void()>& call, const std::string& message) {
    try {
        call();
    } catch (const Error& e) {
        if (e.what() == message) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "message \"" << e.what() << "\", expected \"" << message << "\"";
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "other exception: " << e.what();
    }
    return ::testing::AssertionFailure() << "nothing thrown";
}
