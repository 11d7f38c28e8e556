/* SPDX-License-Identifier: Apache-2.0 */
/* Failure injection for the C tests, from c_injector.cpp: the program's own
 * allocation operators and a C++ event handler that throws. */
#ifndef QX_TESTS_C_INJECTOR_H_
#define QX_TESTS_C_INJECTOR_H_

#ifdef __cplusplus
extern "C" {
#endif

/* From this call on, the n-th call (1-based) of the nothrow operator new[]
 * returns null; 0 fails none. Returns the calls counted since the last call. */
int inject_null_buffer_at(int n);
/* From this call on, the n-th call (1-based) of the plain operator new throws
 * std::bad_alloc; 0 throws none. Returns the calls counted since the last call. */
int inject_bad_alloc_at(int n);

/* What the installed C++ event handler throws for every event. */
enum injected_throw { THROW_NOTHING, THROW_BAD_ALLOC, THROW_RUNTIME_ERROR };
void inject_handler_throwing(enum injected_throw what);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QX_TESTS_C_INJECTOR_H_ */
