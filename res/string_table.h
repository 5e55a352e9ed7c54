/* String-table ids (the build settings' values are in settings.def, the
 * texts a user reads in texts.def).
 *
 * Included by the resource script and by C++ code, so it holds nothing but
 * preprocessor definitions; a packer may replace any entry in a built
 * installer. */
#ifndef VARNOX_RES_STRING_TABLE_H
#define VARNOX_RES_STRING_TABLE_H

/* Build configuration: values that differ from one installer build to the next. */
#define IDS_PROGRAM_TYPE 0
#define IDS_PRODUCT_NAME 1
#define IDS_REQUIRED_DISK_MB 103
#define IDS_DOTNET_20 138
#define IDS_DOTNET_30 139
#define IDS_DOTNET_35 140
#define IDS_DOTNET_40_CLIENT 141
#define IDS_DOTNET_40_FULL 142
#define IDS_DOTNET_45_CLIENT 143
#define IDS_DOTNET_45_FULL 144
#define IDS_ADMIN_REQUIRED 145
#define IDS_DOTNET_46_FULL 147
#define IDS_DOTNET_472_FULL 148
#define IDS_HELP_PAGE 149
#define IDS_LINK_DOTNET_20 150
#define IDS_LINK_DOTNET_3 151
#define IDS_LINK_DOTNET_45 152
#define IDS_LINK_DOTNET_46 153
#define IDS_LINK_DOTNET_472 154
#define IDS_DEFAULT_LANGUAGE 155
#define IDS_ZERO_GUID 200

/* The language the stub's own string table, dialogs and version are written
 * in; the build settings are always read in it. */
#define VARNOX_BASE_LANGUAGE 0x0409

/* Message texts. */
#define IDS_MSG_ABOUT_MENU 101
#define IDS_MSG_DISK_SPACE 102
#define IDS_MSG_INCORRECT_BUILD 104
#define IDS_MSG_VERSION_LINE 105
#define IDS_MSG_ABOUT_TITLE 106
#define IDS_MSG_DOTNET_REQUIRED 108
#define IDS_MSG_NOT_ADMIN 109
#define IDS_MSG_MSI_ENGINE 110
#define IDS_MSG_CORRUPT_FILE 111
#define IDS_MSG_PAYLOAD_EXIT_CODE 112
#define IDS_MSG_FAILED_TO_RUN 113
#define IDS_MSG_USAGE 114
#define IDS_MSG_DOTNET_SP_REQUIRED 115
#define IDS_MSG_DOTNET4_DETECTED 116
#define IDS_MSG_DOTNET_PRERELEASE 117
#define IDS_MSG_UNIT_MB 118
#define IDS_MSG_UNIT_GB 119
#define IDS_MSG_DOTNET_INSTALL_QUESTION 124
#define IDS_MSG_DOTNET_INSTALL_DETAILS 125
#define IDS_MSG_DOTNET_RESTART_TO_FINISH 126
#define IDS_MSG_DOTNET_RESTART_AND_RETRY 127
#define IDS_MSG_DOTNET_NOT_APPLICABLE 128
#define IDS_MSG_SIGNATURE_NOT_SIGNED 169
#define IDS_MSG_SIGNATURE_UNKNOWN_ERROR 170
#define IDS_MSG_SIGNATURE_DISALLOWED 171
#define IDS_MSG_SIGNATURE_NOT_TRUSTED 172
#define IDS_MSG_SIGNATURE_POLICY 173
#define IDS_MSG_SIGNATURE_CHAIN 174
#define IDS_MSG_SIGNATURE_ERROR 175
#define IDS_MSG_PROCESSOR_MODE 135
#define IDS_MSG_VERIFY_QUESTION 137


/* The windows' own texts: headings, buttons, labels. */
#define IDS_UI_ERROR_HEADING 160
#define IDS_UI_OK 161
#define IDS_UI_CANCEL 162
#define IDS_UI_YES 163
#define IDS_UI_NO 164
#define IDS_UI_TEMP_FOLDER_CAPTION 165
#define IDS_UI_TEMP_FOLDER_LABEL 166
#define IDS_UI_TEMP_FOLDER_EXAMPLE 167
#define IDS_UI_ABOUT_NOTICE 168


#endif
