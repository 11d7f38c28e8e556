# Sanitizer and coverage instrumentation for every target of the project,
# driven by QXAPPCLIENT_SANITIZE and QXAPPCLIENT_COVERAGE. Filled in with the
# hardening change.
