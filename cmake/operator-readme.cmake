# Writes the operators' README of the release package from the repository's README.md: its
# title and introduction, then its part "For server operators", whose subsections become
# sections. The developers' part stays in the repository.
#   cmake -DSOURCE=<README.md> -DOUTPUT=<file> -DVERSION=<version> -P operator-readme.cmake
file(READ ${SOURCE} text)
set(operators_heading "\n## For server operators\n")
set(developers_heading "\n## For developers\n")
string(FIND "${text}" "${operators_heading}" operators_at)
string(FIND "${text}" "${developers_heading}" developers_at)
if(operators_at EQUAL -1 OR developers_at EQUAL -1 OR developers_at LESS operators_at)
    message(FATAL_ERROR "${SOURCE}: no part \"For server operators\" before \"For developers\"")
endif()

string(SUBSTRING "${text}" 0 ${operators_at} introduction)
string(LENGTH "${operators_heading}" heading_length)
math(EXPR body_at "${operators_at} + ${heading_length}")
math(EXPR body_length "${developers_at} - ${body_at}")
string(SUBSTRING "${text}" ${body_at} ${body_length} body)

# One level up: the part's subsections are the document's sections.
string(REGEX REPLACE "\n### " "\n## " body "\n${body}")
string(REGEX REPLACE "\n#### " "\n### " body "${body}")
string(REGEX REPLACE "^# Tarnwick\n" "# Tarnwick ${VERSION}\n" introduction "${introduction}")
string(STRIP "${introduction}" introduction)
string(STRIP "${body}" body)
file(WRITE ${OUTPUT} "${introduction}\n\n${body}\n")
