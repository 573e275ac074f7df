# Writes a man page for a program from its own --help, so that the page says
# what the program says:
#   cmake -DPROGRAM=path -DNAME=name -DSUMMARY="one line" -DVERSION=v
#         [-DEXTRA=section.roff] -DOUT=name.1 -P man_page.cmake
# A tool whose --help is its usage text on standard error serves as well.
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status
                ERROR_VARIABLE help_error)
if(help STREQUAL "")
  set(help "${help_error}")
endif()
if(NOT help MATCHES "usage")
  message(FATAL_ERROR "${NAME} --help gave no usage text (${status}): ${help_error}")
endif()
# roff: a backslash is \e, and a line must not start with a dot or a quote.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(TOUPPER "${NAME}" upper)
set(page ".TH ${upper} 1 \"\" \"Tessalo ${VERSION}\" \"Tessalo\"\n")
string(APPEND page ".SH NAME\n${NAME} \\- ${SUMMARY}\n")
string(APPEND page ".SH SYNOPSIS AND OPTIONS\n.nf\n${help}.fi\n")
if(DEFINED EXTRA AND NOT EXTRA STREQUAL "")
  file(READ ${EXTRA} extra)
  string(APPEND page "${extra}")
endif()
string(APPEND page ".SH SEE ALSO\nThe documents under share/doc/tessalo, and\n.BR enginedemo (1).\n")
file(WRITE ${OUT}.new "${page}")
file(RENAME ${OUT}.new ${OUT})
