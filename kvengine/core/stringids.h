// Ids of the engine's string table (resources/kvengine_strings.rc). Runs of related texts are
// numbered in a row from their first id.
#ifndef KVENGINE_STRINGIDS_H
#define KVENGINE_STRINGIDS_H

#define IDS_HOVER_NO_SUMMARY        1   // hover tip before a summary is found
#define IDS_NO_FILE_NAME            2   // name defaults of the four-name info record
#define IDS_NO_DOC_NAME             3
#define IDS_NO_SCENE_NAME           4
#define IDS_NO_VIEW_NAME            5
#define IDS_TEMPLATE_FOLDER         6   // "\template\", below the program folder
#define IDS_MESSAGE_CAPTION         7
#define IDS_REPORT_TITLE            8
#define IDS_CATALOG_FOLDER          9   // "\catalog\", below the program folder
#define IDS_UNTITLED                15  // name of a new project
#define IDS_NO_LABEL                16  // defaults of the file summary record
#define IDS_NO_NAME                 17
#define IDS_NO_INFO                 18
#define IDS_NO_AUTHOR               19
#define IDS_NO_COPYRIGHT            20
#define IDS_UNIT_FIRST              116 // 16 unit names in the order of the unit codes
#define IDS_SCALE_FIRST             132 // 8 standard scales: 4 metric, then 4 in inches to the foot
#define IDS_LENS_FIRST              140 // 6 lens types: 2 x Telephoto .. Custom
#define IDS_VIEW_TYPE_FIRST         147 // 6 view types: Perspective .. Custom Parallel
#define IDS_BACKGROUND_REMOVE_ASK   153
#define IDS_UNABLE_TO_OPEN          154 // %s: a file name
#define IDS_DOES_NOT_EXIST          155 // %s: a file name
#define IDS_IMPORTED_CATALOG_NEW    156
#define IDS_STORED_MATERIAL         157
#define IDS_STORED_PICTURE          158
#define IDS_BACKGROUND_IN_EDITOR    159
#define IDS_REPLACE_FILE_ASK        160 // %s: a file name
#define IDS_COPY_FAILED             161
#define IDS_FILE_NOT_FOUND          162
#define IDS_PROPERTIES_FIRST        164 // 11 Properties titles: Material .. Template
#define IDS_PROGRESS_OPENING        300 // progress bar texts, before the file's name
#define IDS_PROGRESS_BUILDING       301
#define IDS_SAME_DESIGN_OPEN        302 // %s: the name asked for, %s: the open file

#endif
