// The message of the exception a call throws, so that a test of a refusal
// asserts which refusal it was (any error at all would satisfy a bare
// EXPECT_THROW).
#pragma once

#include "platform/AppError.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>

// What fn threw as an exception of type E: for the program's own errors the
// message the user sees (a database error's is the server's message alone,
// never the statement, whose text could otherwise satisfy a fragment); a
// test failure (and "") when it threw nothing or something else.
template <class E = std::exception, class F>
std::string ThrownMessage(F &&fn)
{
    try {
        fn();
    } catch (const E &error) {
        if (const auto *own = dynamic_cast<const svc::TAppError *>(&error))
            return own->message().toStdString();
        return error.what();
    } catch (...) {
        ADD_FAILURE() << "an exception of another type was thrown";
        return {};
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

// Whether message names every fragment; gtest prints the message on failure.
#define EXPECT_THROWN_MESSAGE(call, fragment)                                                                          \
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, std::string(fragment), ThrownMessage([&] { call; }))
