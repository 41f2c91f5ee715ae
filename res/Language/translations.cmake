# English translation of the tool, included from src/CMakeLists.txt so that
# the generated files belong to the directory of the orx_widgets target.
#
#   linguist_en.ts   source of the translation, kept in the repository
#   orx_lupdate      target that refreshes it from every tr() text under src/
#   linguist_en.qm   compiled at build time and embedded as
#                    "://Language/linguist_en.qm" (init_translation_resources,
#                    widgets/kit_resources.h)
#
# The test tst_app_translation fails while any text of the program has no
# finished English.
set(ORX_TS_FILE ${CMAKE_SOURCE_DIR}/res/Language/linguist_en.ts)

qt5_add_translation(ORX_QM_FILES ${ORX_TS_FILE})

set(ORX_TRANSLATIONS_QRC ${CMAKE_CURRENT_BINARY_DIR}/orx_translations.qrc)
file(CONFIGURE OUTPUT ${ORX_TRANSLATIONS_QRC} CONTENT [[<RCC>
    <qresource prefix="/">
        <file alias="Language/linguist_en.qm">${ORX_QM_FILES}</file>
    </qresource>
</RCC>
]])
qt5_add_resources(ORX_TRANSLATIONS_SOURCES ${ORX_TRANSLATIONS_QRC})
set_source_files_properties(${ORX_TRANSLATIONS_QRC} PROPERTIES SKIP_AUTORCC ON)
set_source_files_properties(${ORX_TRANSLATIONS_SOURCES} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
target_sources(orx_widgets PRIVATE ${ORX_TRANSLATIONS_SOURCES})

add_custom_target(orx_lupdate
  COMMAND Qt5::lupdate -locations none -no-obsolete
          -source-language zh_CN -target-language en
          ${CMAKE_SOURCE_DIR}/src -ts ${ORX_TS_FILE}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Refreshing res/Language/linguist_en.ts from the sources"
  VERBATIM)
